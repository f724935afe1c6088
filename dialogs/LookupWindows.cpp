/*
 * Opens the drug-information page and the drug search, each modal and without a parent window.
 */
#include "dialogs/LookupWindows.h"

#include "dialogs/DrugInfoDlg.h"
#include "dialogs/MediInfoDlg.h"

namespace dialogs {

bool LookupWindows::ShowMediInfo(const std::u16string& drugCode) {
  ShowMediInfoPage(drugCode);
  return true;
}

int LookupWindows::ShowDrugSearch() {
  CDrugInfoDlg dialog(nullptr);
  return dialog.DoModal();
}

}  // namespace dialogs
