/*
 * Keeps the installed dialog host as a plain pointer. Without one, every call falls back to a
 * static headless host that shows nothing and reports failure.
 */
#include "results/standard/ReasonLibraryHost.h"

namespace results {

namespace {
// Installed and read on the user-interface thread only.
ReasonLibraryHost* g_reasonLibraryHost = nullptr;
}  // namespace

int HeadlessReasonLibrary::RunReasonLibrary(ReasonListOwner*) {
  return kNotShown;
}

bool HeadlessReasonLibrary::ShowMediInfo(const std::u16string&) {
  return false;
}

bool HeadlessReasonLibrary::OpenDrugSearch(QWidget*) {
  return false;
}

void SetReasonLibraryHost(ReasonLibraryHost* host) {
  g_reasonLibraryHost = host;
}

ReasonLibraryHost& ReasonLibrary() {
  static HeadlessReasonLibrary headless;
  // The pointer is checked on every call, so installing null later returns to the headless host.
  return g_reasonLibraryHost ? *g_reasonLibraryHost : headless;
}

}  // namespace results
