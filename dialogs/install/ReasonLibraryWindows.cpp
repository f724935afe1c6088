/*
 * Opens, for the result windows, the modal reason library with the caller's list owner, the drug
 * page, and the single drug search pop-up.
 */
#include "dialogs/install/ReasonLibraryWindows.h"

#include "dialogs/drugs/MediInfoDlg.h"
#include "dialogs/drugs/PopDrugInfoDlg.h"
#include "dialogs/reasons/ReasonRecordDlg.h"

namespace dialogs {

int ReasonLibraryWindows::RunReasonLibrary(results::ReasonListOwner* owner) {
  CReasonRecordDlg dialog(nullptr);
  dialog.m_pOwner = owner;
  return dialog.DoModal();
}

bool ReasonLibraryWindows::ShowMediInfo(const std::u16string& drugCode) {
  // The page's outcome is dropped; this host answers true either way.
  ShowMediInfoPage(drugCode);
  return true;
}

bool ReasonLibraryWindows::OpenDrugSearch(QWidget* parent) {
  return CPopDrugInfoDlg::Open(parent) != nullptr;
}

}  // namespace dialogs
