/*
 * Returns the given opener when set, else one that shows the drug page through ShowMediInfoPage.
 */
#include "dialogs/DrugPageOpener.h"

#include <utility>

#include "dialogs/MediInfoDlg.h"

namespace dialogs {

DrugPageOpener DrugPageOpenerOrDefault(DrugPageOpener opener) {
  if (opener)
    return opener;
  return [](const std::u16string& drugCode) {
    ShowMediInfoPage(drugCode);
  };
}

}  // namespace dialogs
