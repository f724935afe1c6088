/*
 * Runs each tray command's window modally on the stack and copies out what the caller needs before
 * the window goes. The disease look-up returns the licence the dialog kept, and the personal input
 * fills `entered` only when the dialog was accepted. InstallTrayLookups registers one
 * function-local static with the shell, so the pointer stays valid for the program's life.
 */
#include "dialogs/install/TrayLookupWindows.h"

#include "dialogs/drugs/DrugInfoDlg.h"
#include "dialogs/lookups/InjectSelectDlg.h"
#include "dialogs/lookups/ParticularDiseaseDlg.h"
#include "dialogs/lookups/PersonInjectHistoryInputDlg.h"

namespace dialogs {

int TrayLookupWindows::ShowDrugSearch() {
  CDrugInfoDlg dialog(nullptr);
  return dialog.DoModal();
}

std::u16string TrayLookupWindows::RunParticularDisease(const std::u16string& adminCode,
                                                       const std::vector<std::u16string>& licences) {
  CParticularDiseaseDlg dialog;
  dialog.m_strAdminCode = adminCode;
  dialog.m_arrLicences = licences;
  // The modal result is ignored: the kept licence is returned however the dialog ended.
  dialog.DoModal();
  return dialog.KeptLicence();
}

bool TrayLookupWindows::RunPersonInjectInput(const std::u16string& adminCode,
                                             const std::vector<std::u16string>& licences,
                                             ui::PatientInput& entered) {
  CPersonInjectHistoryInputDlg dialog;
  dialog.m_strAdminCode = adminCode;
  dialog.m_arrLicences = licences;
  // On any other ending `entered` is left untouched, so the caller still sees its earlier values.
  if (dialog.DoModal() != QDialog::Accepted)
    return false;
  entered.juminNo = dialog.m_strJuminNo;
  entered.adminCode = dialog.m_strAdminCode;
  entered.licenceNo = dialog.m_strLicenseNo;
  return true;
}

int TrayLookupWindows::SelectMediHistory(const std::string& juminNo, const std::string& adminCode,
                                         const std::string& licenceNo) {
  CInjectSelectDlg chooser(juminNo, adminCode, licenceNo);
  return chooser.DoModal();
}

TrayLookupWindows& InstallTrayLookups() {
  static TrayLookupWindows windows;
  ui::SetTrayLookups(&windows);
  return windows;
}

}  // namespace dialogs
