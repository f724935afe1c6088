/*
 * Picks the page opener, and checks a typed code before handing it to that opener.
 */
#include "dialogs/drugs/DrugPageOpener.h"

#include <utility>

#include "dialogs/drugs/DrugSearch.h"
#include "dialogs/drugs/MediInfoDlg.h"
#include "ui/messages/MessageSink.h"

namespace dialogs {

DrugPageOpener DrugPageOpenerOrDefault(DrugPageOpener opener) {
  if (opener)
    return opener;
  // The default opener shows the page modally and ignores how its loop ended.
  return [](const std::u16string& drugCode) {
    ShowMediInfoPage(drugCode);
  };
}

bool OpenCheckedDrugPage(const DrugPageOpener& opener, std::u16string_view typed, std::u16string& chosen) {
  std::u16string code;
  const DrugCodeCheck check = CheckDrugCode(typed, code);
  if (check != DrugCodeCheck::kOk) {
    ui::ShowMessageBox(DrugCodeRefusal(check), ui::MB_OK);
    return false;
  }
  // chosen changes only for a code that passed the check, and it changes before the page opens.
  chosen = code;
  opener(code);
  return true;
}

}  // namespace dialogs
