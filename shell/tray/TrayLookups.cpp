/*
 * Keeps one process-wide TrayLookups pointer, stored and read atomically; it is null until
 * SetTrayLookups.
 */
#include "shell/tray/TrayLookups.h"

#include <atomic>

namespace shell {

namespace {
std::atomic<TrayLookups*> g_lookups{nullptr};
}

void SetTrayLookups(TrayLookups* lookups) {
  g_lookups = lookups;
}

TrayLookups* GetTrayLookups() {
  return g_lookups;
}

}  // namespace shell
