/*
 * Holds the process-wide shell pointer, stored and read atomically, and the headless fallback. The
 * fallback reports thread-creation failure for every start, opens nothing and sends message-box
 * text to the log.
 */
#include "net/program/ShellServices.h"

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"

namespace net {

namespace {
std::atomic<ShellServices*> g_shellServices{nullptr};
}

std::atomic<plat::MessageTarget*> g_hMainWnd{nullptr};

int HeadlessShell::StartSyncUser(const std::string&) {
  return core::rc::kThreadCreateFailed;
}

void HeadlessShell::SetResendTimer(unsigned) {}

int HeadlessShell::StartRetransmit(const std::string&) {
  return core::rc::kThreadCreateFailed;
}

int HeadlessShell::TransmitAlimi() {
  return core::rc::kThreadCreateFailed;
}

bool HeadlessShell::OpenPortalPage(const std::string&) {
  // Even headless, the portal request tells the user through ShowMessage, which here only logs the
  // text.
  ShowMessage("서비스를 준비중 입니다.");
  return false;
}

bool HeadlessShell::OpenHelpTopic(const std::string&) {
  return false;
}

void HeadlessShell::ShowMessage(const std::string& text) {
  core::g_durLogger.Log("[MSG] " + text, nullptr, core::LOG_INFO);
}

void SetShellServices(ShellServices* services) {
  g_shellServices.store(services);
}

ShellServices* GetShellServices() {
  return g_shellServices.load();
}

ShellServices& Shell() {
  static HeadlessShell headless;
  ShellServices* installed = g_shellServices.load();
  // The function-local headless object is built once on first use, so callers always get a usable
  // reference whether or not a shell is installed.
  return installed ? *installed : headless;
}

}  // namespace net
