/*
 * Holds the shell services and the main window in atomics, so that any thread can read them
 * without a lock.
 */
#include "net/ShellServices.h"

namespace net {

namespace {
std::atomic<ShellServices*> g_shellServices{nullptr};
}

std::atomic<plat::MessageTarget*> g_hMainWnd{nullptr};

void SetShellServices(ShellServices* services) {
  g_shellServices.store(services);
}
ShellServices* GetShellServices() {
  return g_shellServices.load();
}

}  // namespace net
