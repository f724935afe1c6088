#pragma once
// The look-up windows of the tray's commands (shell's TrayLookups): the drug search, the
// infectious-disease look-up, the personal medication-history input and its chooser. The program
// installs them once at start (InstallTrayLookups).
#include "ui/TrayLookups.h"

namespace dialogs {

class TrayLookupWindows : public ui::TrayLookups {
 public:
  int ShowDrugSearch() override;
  std::u16string RunParticularDisease(const std::u16string& adminCode,
                                      const std::vector<std::u16string>& licences) override;
  bool RunPersonInjectInput(const std::u16string& adminCode, const std::vector<std::u16string>& licences,
                            ui::PatientInput& entered) override;
  int SelectMediHistory(const std::string& juminNo, const std::string& adminCode,
                        const std::string& licenceNo) override;
};

// Installs the windows for the tray; they live until the program ends.
TrayLookupWindows& InstallTrayLookups();

}  // namespace dialogs
