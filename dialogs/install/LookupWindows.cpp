/*
 * Backs each look-up the client object asks for with a window built on the stack for that one
 * call. The chooser and the drug search run modally and return how their loop ended. The
 * medication history returns Run's result, and the allergy look-up returns its session's code. The
 * drug page reports only whether it could be shown. InstallLookupDialogs registers one
 * function-local static object with the check layer, so that pointer stays valid until the program
 * ends.
 */
#include "dialogs/install/LookupWindows.h"

#include "dialogs/drugs/DrugInfoDlg.h"
#include "dialogs/drugs/MediInfoDlg.h"
#include "dialogs/lookups/AllergySeftDlg.h"
#include "dialogs/lookups/InjectSeftDlg.h"
#include "dialogs/lookups/InjectSelectDlg.h"
#include "platform/text/Text.h"

namespace dialogs {

int LookupWindows::SelectMediHistory(const std::string& juminNo, const std::string& issueAdmin,
                                     const std::string& licenseNo) {
  CInjectSelectDlg chooser(juminNo, issueAdmin, licenseNo);
  return chooser.DoModal();
}

int LookupWindows::RunMediHistory(const std::string& juminNo, const std::string& issueAdmin,
                                  const std::string& licenseNo, const std::string& emergencyFlag) {
  CInjectSeftDlg history(juminNo, issueAdmin, licenseNo);
  const std::u16string flag = plat::Utf8ToUtf16(emergencyFlag);
  // Only an exact "Y" marks the window as an emergency. Any other flag, "N" or empty, is still
  // passed to Run unchanged.
  if (flag == u"Y")
    history.SetEmergency(flag);
  return history.Run(flag);
}

int LookupWindows::InquireAllergy(const std::string& juminNo, const std::string& issueAdmin,
                                  const std::string& licenseNo) {
  CAllergySeftDlg allergy(juminNo, issueAdmin, licenseNo);
  return allergy.Inquire();
}

bool LookupWindows::ShowMediInfo(const std::u16string& drugCode) {
  // The page's result is compared only with kNotShown, so every other ending counts as shown.
  return ShowMediInfoPage(drugCode) != CMediInfoDlg::kNotShown;
}

int LookupWindows::ShowDrugSearch() {
  CDrugInfoDlg dialog(nullptr);
  return dialog.DoModal();
}

LookupWindows& InstallLookupDialogs() {
  static LookupWindows windows;
  check::SetLookupDialogs(&windows);
  return windows;
}

}  // namespace dialogs
