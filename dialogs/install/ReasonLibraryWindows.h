#pragma once
// What the result windows open of this layer: the reason library, the drug-information page and the
// drug search pop-up. The program installs one object with results::SetReasonLibraryHost at start-up.
#include "results/standard/ReasonLibraryHost.h"

namespace dialogs {

class ReasonLibraryWindows : public results::ReasonLibraryHost {
 public:
  int RunReasonLibrary(results::ReasonListOwner* owner) override;
  bool ShowMediInfo(const std::u16string& drugCode) override;
  bool OpenDrugSearch(QWidget* parent) override;
};

}  // namespace dialogs
