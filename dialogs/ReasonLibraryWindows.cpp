/*
 * Runs the reason library modally, and opens the drug-information page and the modeless drug
 * search pop-up.
 */
#include "dialogs/ReasonLibraryWindows.h"

#include "dialogs/MediInfoDlg.h"
#include "dialogs/PopDrugInfoDlg.h"
#include "dialogs/ReasonRecordDlg.h"

namespace dialogs {

int ReasonLibraryWindows::RunReasonLibrary(results::ReasonListOwner* owner) {
  CReasonRecordDlg dialog(nullptr);
  dialog.m_pOwner = owner;
  return dialog.DoModal();
}

bool ReasonLibraryWindows::ShowMediInfo(const std::u16string& drugCode) {
  ShowMediInfoPage(drugCode);
  return true;
}

bool ReasonLibraryWindows::OpenDrugSearch(QWidget* parent) {
  // False when a pop-up was already open and was only brought to the front.
  return CPopDrugInfoDlg::Open(parent) != nullptr;
}

}  // namespace dialogs
