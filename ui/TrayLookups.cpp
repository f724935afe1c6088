/*
 * A process-wide pointer to the installed look-up windows, set and read atomically.
 */
#include "ui/TrayLookups.h"

#include <atomic>

namespace ui {

namespace {
std::atomic<TrayLookups*> g_lookups{nullptr};
}

void SetTrayLookups(TrayLookups* lookups) {
  g_lookups = lookups;
}

TrayLookups* GetTrayLookups() {
  return g_lookups;
}

}  // namespace ui
