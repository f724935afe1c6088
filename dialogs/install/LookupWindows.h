#pragma once
// The look-up windows the client object and the tray open: the medication-history chooser, the
// medication history (normal or emergency), the allergy and side-effect entries, the drug-information
// page (automation SearchMediInfo) and the drug search (tray "약품 조회").
//
// The program installs them once at start-up (InstallLookupDialogs), after it has installed the web
// view of its web dialogs (ui::SetWebViewFactory); until then the client object answers that no
// window can be shown.
#include <string>

#include "check/hosts/LookupDialogs.h"

namespace dialogs {

class LookupWindows : public check::LookupDialogs {
 public:
  // CInjectSelectDlg, modal: 0 after "닫기", IDCANCEL after its close box.
  int SelectMediHistory(const std::string& juminNo, const std::string& issueAdmin,
                        const std::string& licenseNo) override;
  // CInjectSeftDlg::Run with the emergency flag "Y" or "N".
  int RunMediHistory(const std::string& juminNo, const std::string& issueAdmin, const std::string& licenseNo,
                     const std::string& emergencyFlag) override;
  // CAllergySeftDlg::Inquire.
  int InquireAllergy(const std::string& juminNo, const std::string& issueAdmin,
                     const std::string& licenseNo) override;
  // CMediInfoDlg of the code with the desktop as parent; true once it was shown and closed, false when
  // the page could not be shown (the user has been told).
  bool ShowMediInfo(const std::u16string& drugCode) override;
  // CDrugInfoDlg, modal; how its modal loop ended.
  int ShowDrugSearch() override;
};

// Installs the program's look-up windows for the client object and the tray; they live until the
// program ends.
LookupWindows& InstallLookupDialogs();

}  // namespace dialogs
