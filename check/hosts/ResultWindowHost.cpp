/*
 * Keeps the installed result-window host in an atomic pointer. While none is set, ResultWindows
 * falls back to a function-local headless host, and the ShowModal of both fallback classes answers
 * kNotShown.
 */
#include "check/hosts/ResultWindowHost.h"

namespace check {

namespace {
std::atomic<ResultWindowHost*> g_resultWindowHost{nullptr};
}

std::atomic<uint64_t> g_tickResultWindow{0};

int HeadlessResultWindows::ShowModal(ResultWindowRequest&) {
  return kNotShown;
}

int NoDisplayResultWindows::ShowModal(ResultWindowRequest&) {
  return HeadlessResultWindows::kNotShown;
}

void SetResultWindowHost(ResultWindowHost* host) {
  g_resultWindowHost.store(host);
}

ResultWindowHost& ResultWindows() {
  static HeadlessResultWindows headless;
  ResultWindowHost* installed = g_resultWindowHost.load();
  return installed ? *installed : headless;
}

}  // namespace check
