#pragma once
// How a drug search dialog opens the page of the chosen code: by default the drug-information page
// (CMediInfoDlg) modally with the desktop as parent; tests give a recorder.
#include <functional>
#include <string>
#include <string_view>

namespace dialogs {

using DrugPageOpener = std::function<void(const std::u16string& drugCode)>;

// The opener to use: `opener` when it is set, else the drug-information page.
DrugPageOpener DrugPageOpenerOrDefault(DrugPageOpener opener);

// "약품 조회" of both search dialogs: a code that fails CheckDrugCode is refused in a message box
// (false); else the checked code goes into `chosen` and its page opens.
bool OpenCheckedDrugPage(const DrugPageOpener& opener, std::u16string_view typed, std::u16string& chosen);

}  // namespace dialogs
