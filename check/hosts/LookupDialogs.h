#pragma once
// The look-up windows that the client object (and the tray) opens: the medication-history chooser, the
// medication history itself (normal or emergency access), the allergy and side-effect records, the
// drug-information page and the drug search. The look-up dialogs install their implementation at
// start-up; tests install fakes. While none is installed, HeadlessLookups answers that no window can be
// shown (-1, the code of a window that did not run; false for the drug page).
//
// Patient identifiers are narrow wire texts (CP949), trimmed by the caller; the windows validate them.
#include <string>

namespace check {

class LookupDialogs {
 public:
  virtual ~LookupDialogs() = default;
  // The chooser "내가 먹는 약! 한눈에"; returns how its modal loop ended.
  virtual int SelectMediHistory(const std::string& juminNo, const std::string& issueAdmin,
                                const std::string& licenseNo) = 0;
  // The patient's medication history ("N1400"), emergency access with flag "Y", normal with "N": 0, a
  // code of the error-code table, or -1 when the user declined.
  virtual int RunMediHistory(const std::string& juminNo, const std::string& issueAdmin,
                             const std::string& licenseNo, const std::string& emergencyFlag) = 0;
  // The allergy and side-effect records ("R0100"): 0, a code of the table, or -1 when declined.
  virtual int InquireAllergy(const std::string& juminNo, const std::string& issueAdmin,
                             const std::string& licenseNo) = 0;
  // The drug-information page of one drug code, modal; true once it was shown and closed.
  virtual bool ShowMediInfo(const std::u16string& drugCode) = 0;
  // The drug search "약품조회" of the tray command "약품 조회", modal; returns how its modal loop ended.
  virtual int ShowDrugSearch() = 0;
};

class HeadlessLookups : public LookupDialogs {
 public:
  static constexpr int kNotShown = -1;
  int SelectMediHistory(const std::string&, const std::string&, const std::string&) override;
  int RunMediHistory(const std::string&, const std::string&, const std::string&, const std::string&) override;
  int InquireAllergy(const std::string&, const std::string&, const std::string&) override;
  bool ShowMediInfo(const std::u16string&) override;
  int ShowDrugSearch() override;
};

void SetLookupDialogs(LookupDialogs* dialogs);
// The installed dialogs, or the headless ones.
LookupDialogs& Lookups();

}  // namespace check
