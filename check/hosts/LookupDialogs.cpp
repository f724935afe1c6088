/*
 * Holds the installed look-up dialogs in an atomic pointer and falls back to a headless set whose
 * windows all report they were not shown.
 */
#include "check/hosts/LookupDialogs.h"

#include <atomic>

namespace check {

namespace {
std::atomic<LookupDialogs*> g_lookupDialogs{nullptr};
}

int HeadlessLookups::SelectMediHistory(const std::string&, const std::string&, const std::string&) {
  return kNotShown;
}

int HeadlessLookups::RunMediHistory(const std::string&, const std::string&, const std::string&,
                                    const std::string&) {
  return kNotShown;
}

int HeadlessLookups::InquireAllergy(const std::string&, const std::string&, const std::string&) {
  return kNotShown;
}

bool HeadlessLookups::ShowMediInfo(const std::u16string&) {
  return false;
}

int HeadlessLookups::ShowDrugSearch() {
  return kNotShown;
}

void SetLookupDialogs(LookupDialogs* dialogs) {
  // Only the pointer is stored, not owned; nullptr brings back the headless dialogs.
  g_lookupDialogs.store(dialogs);
}

LookupDialogs& Lookups() {
  // Made on the first call and shared by every later one.
  static HeadlessLookups headless;
  LookupDialogs* installed = g_lookupDialogs.load();
  return installed ? *installed : headless;
}

}  // namespace check
