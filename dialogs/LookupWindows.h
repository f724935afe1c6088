#pragma once
// The look-up windows the client object and the tray open, as far as this layer has them: the
// drug-information page (automation SearchMediInfo) and the drug search (tray "약품 조회"). The other
// look-ups answer as the headless ones until their windows join. The program installs one object
// with check::SetLookupDialogs at start-up.
#include "check/LookupDialogs.h"

namespace dialogs {

class LookupWindows : public check::HeadlessLookups {
 public:
  // CMediInfoDlg of the code with the desktop as parent; true once it was shown and closed.
  bool ShowMediInfo(const std::u16string& drugCode) override;
  // CDrugInfoDlg, modal; how its modal loop ended.
  int ShowDrugSearch() override;
};

}  // namespace dialogs
