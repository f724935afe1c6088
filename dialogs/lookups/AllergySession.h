#pragma once
// The allergy and side-effect look-up ("R0100") without its windows: the consent steps, the entry list
// of the patient, and registering, modifying and deleting an entry. The list window (CAllergySeftDlg)
// owns one session and shows its entries; the edit window (CAllergySeftModDlg) saves through it; tests
// drive a session with a fake AllergyUi.
//
// Results: 0, -1 when the user declined a consent step, else a code of the error table. A failed input
// check or request is shown as "오류코드:%d, %s"; unsent mode answers 16030 silently. An entry text with
// characters CP949 cannot carry is refused before anything is sent (kTextRefused).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/VioInfo.h"
#include "dialogs/lookups/ConsentFlow.h"
#include "dialogs/lookups/LookupRequests.h"
#include "platform/time/Clock.h"

namespace dialogs {

class AllergyUi : public ConsentUi {
 public:
  // The entry window, modal; its buttons call EditEntry.
  virtual void ShowEntries() = 0;
  // The edit window for a registration ("2") or a modification ("3"), opened with `text`; it saves
  // through SaveEntry. 0 once an entry was saved (`text` is then what was saved); any other result is
  // a cancelled edit.
  virtual int EditEntry(const std::string& type, std::u16string& text) = 0;
};

// What the user is told when an entry text holds characters CP949 cannot carry (each named once).
std::u16string UnsendableEntryNotice(std::u16string_view characters);

class AllergySession : public ConsentFlow {
 public:
  // The entry key of the list window's column 4 when no row is selected.
  static constexpr char16_t kNoSelection[] = u"-1";
  // SaveEntry's answer for a text that cannot be sent (the user was told; nothing was sent).
  static constexpr int kTextRefused = -2;

  AllergySession(const std::string& juminNo, const std::string& adminCode, const std::string& licenseNo,
                 AllergyUi& ui, const plat::Clock& clock = plat::SystemClock());

  // The consent steps, the entry list ("1"), then the window: 0 after the window closed, or the first
  // step's non-zero result.
  int Inquire();
  int SendRequest(const std::string& type, const std::u16string& param) override;
  int ValidateInput();

  // A button of the list window: "2" register, "3" modify or "4" delete the entry in row
  // `selectedRow` (0-based, -1 none). The list changes locally only after the service took it.
  void EditEntry(const std::string& type, int selectedRow);
  // The edit window's save: the record gets the type and text, then the request goes with the
  // parameter "99999". Its code, or kTextRefused.
  int SaveEntry(const std::string& type, const std::u16string& text);
  // A deletion without the edit window: SaveEntry with "4" and the text "0".
  int DeleteEntry();

  const C알러지& Record() const { return m_record; }
  // The entries in list order; null while no list was received (or after an empty list reply).
  const core::CAllergySeftInfoList* Entries() const { return m_pEntries.get(); }
  // The five cells of each row of the list window: text, date, registrant, key, permission.
  std::vector<std::vector<std::u16string>> Rows() const;

 protected:
  void Identifiers(std::string& juminNo, std::string& adminCode, std::string& licenseNo) const override;

 private:
  int ReadEntries(const core::CItemMsg& item);
  void UpdateLocalList(const std::string& type, int selectedRow, const std::u16string& text);

  AllergyUi& m_allergyUi;
  const plat::Clock& m_clock;
  C알러지 m_record;
  std::unique_ptr<core::CAllergySeftInfoList> m_pEntries;
};

}  // namespace dialogs
