#pragma once
// How a drug search dialog opens the page of the chosen code: by default the drug-information page
// (CMediInfoDlg) modally with the desktop as parent; tests give a recorder.
#include <functional>
#include <string>

namespace dialogs {

using DrugPageOpener = std::function<void(const std::u16string& drugCode)>;

// The opener to use: `opener` when it is set, else the drug-information page.
DrugPageOpener DrugPageOpenerOrDefault(DrugPageOpener opener);

}  // namespace dialogs
