// tvx-fakeservice: the service peer on loopback for manual runs and the demo. Answers every message
// with the given status (default '2') and no tables, or per message code with --reply CODE=STATUS;
// logs each received message to stderr. Runs until interrupted.
//   tvx-fakeservice [--port N] [--status S] [--reply N0100=0 ...]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "tests/support/FakeService.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
  g_stop = 1;
}
}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  char status = '2';
  std::vector<std::pair<std::string, char>> perCode;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--status" && hasValue && std::strlen(argv[i + 1]) == 1) {
      status = argv[++i][0];
    } else if (arg == "--reply" && hasValue) {
      const std::string entry = argv[++i];
      const size_t eq = entry.find('=');
      if (eq == std::string::npos || eq + 2 != entry.size()) {
        std::fprintf(stderr, "bad --reply %s (expected CODE=S)\n", entry.c_str());
        return 2;
      }
      perCode.push_back({entry.substr(0, eq), entry[eq + 1]});
    } else {
      std::fprintf(stderr, "usage: %s [--port N] [--status S] [--reply CODE=S ...]\n", argv[0]);
      return 2;
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  try {
    tvxtest::FakeService service(port);
    service.Script().SetDefault(tvxtest::Reply::Status(status));
    for (const auto& [code, s] : perCode)
      service.Script().On(code, tvxtest::Reply::Status(s));
    std::printf("%d\n", service.Port());
    std::fflush(stdout);
    size_t seen = 0;
    while (!g_stop) {
      service.Script().WaitForCount(seen + 1, 200);
      const auto received = service.Script().Received();
      for (; seen < received.size(); ++seen) {
        const auto& m = received[seen];
        std::fprintf(stderr, "%s %s %c%c %u bytes, %zu tables\n", m.msgCode.c_str(), m.adminCode.c_str(),
                     m.signedFlag, m.envelopedFlag, m.length, m.tables.size());
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tvx-fakeservice: %s\n", e.what());
    return 1;
  }
  return 0;
}
