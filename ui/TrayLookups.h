#pragma once
// The look-up windows the tray's commands open. They live in a higher layer; the program installs
// them at start (app/tarvenix). Until then the commands that need them show "서비스를 준비중 입니다.".
#include <string>
#include <vector>

namespace ui {

struct PatientInput {
  std::u16string juminNo;
  std::u16string adminCode;
  std::u16string licenceNo;
};

class TrayLookups {
 public:
  virtual ~TrayLookups() = default;
  // The drug search, modal.
  virtual int ShowDrugSearch() = 0;
  // The infectious-disease look-up, modal, preset with the institution code and the known licences;
  // returns the licence number the dialog holds afterwards (empty when none).
  virtual std::u16string RunParticularDisease(const std::u16string& adminCode,
                                              const std::vector<std::u16string>& licences) = 0;
  // The personal medication-history input, modal; true after OK with what was entered.
  virtual bool RunPersonInjectInput(const std::u16string& adminCode,
                                    const std::vector<std::u16string>& licences, PatientInput& entered) = 0;
  // The medication-history chooser for the entered patient, modal. The identifiers are wire text
  // (CP949), as the client object hands them to the same chooser.
  virtual int SelectMediHistory(const std::string& juminNo, const std::string& adminCode,
                                const std::string& licenceNo) = 0;
};

// The installed windows (not owned), or null.
void SetTrayLookups(TrayLookups* lookups);
TrayLookups* GetTrayLookups();

}  // namespace ui
