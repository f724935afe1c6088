#pragma once
// One key of the settings files, declared once: where it lies (file, section, key), how a load reads it
// (its default and range), the member of the settings object it fills, which save writes it, and how the
// settings window shows it. The table of every key is kSettingKeys (SettingKeys.h); the loads and saves
// of CDurCfg, the settings window and the diagnosis program all walk it.
//
// A member is named by its path from CDurCfg: Field<&CDurCfg::m_nTimeOut>() or, inside one of its option
// records, Field<&CDurCfg::m_sendDur, &SendOptions::RetryCycle>(). SwitchField marks a number member
// that holds a switch as 0 or 1.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/text/Text.h"

namespace core {

class CDurCfg;

// A load brings the file's value into the range.
struct SettingRange {
  int64_t low = 0;
  int64_t high = 0;
  constexpr bool Contains(int64_t value) const { return value >= low && value <= high; }
  constexpr int64_t Clamp(int64_t value) const { return value < low ? low : value > high ? high : value; }
};

// The file of a key: "tarvenix.ini" or "Sched.ini".
enum class SettingFile : uint8_t {
  kMain,
  kSched
};

// How a number key's text is read.
enum class NumberRead : uint8_t {
  kLeadingNumber,   // the text's leading decimal number (an empty or non-numeric text is 0)
  kProfileInteger,  // the profile-integer reader: the default for a missing key only
};

// Which save writes a key.
enum class SavedBy : uint8_t {
  kNobody,
  kSaveIni,
  kSaveCertOptions,
  kSaveSched
};

// The areas of the settings window that show keys, in the order its Tab key goes through them.
enum class SettingArea : uint8_t {
  kNone,
  kServers,  // the server and broker addresses
  kTimes,    // the time-outs and the login period
  kStartup,  // the switches beside the time-outs
  kClock,    // the hour of the daily sync
  kSync,     // group "DB 동기화  설정"
  kResend,   // group "미전송 내역 송신 설정"
  kNotice,   // group "알리미 설정"
  kPopup     // group "표준 팝업창 설정"
};

// How the settings window shows a key: a check box for a switch, a box for a number (digits only) or a
// text. Its place is a line of its area and a column of that line.
struct SettingControl {
  int id = 0;                      // the control's number; 0: the window does not show the key
  std::u16string_view label = {};  // the text before a box, or a check box's own
  std::u16string_view unit = {};   // the text after a box
  SettingArea area = SettingArea::kNone;
  int line = 0;    // from 0
  int column = 0;  // 1: after the line's first control (a port beside its host)
  int width = 6;   // a box's width, in digits
  // Stays enabled in the read-only view (without [Menu] DurSetting), which saves it on closing.
  bool readOnlyView = false;
};

// The member of CDurCfg that a key fills, reached through plain function pointers so that the table is a
// constant.
struct SettingField {
  enum class Kind : uint8_t {
    kNone,    // a key without a member (written only at the first run)
    kText,    // wide (UTF-16) or narrow (UTF-8) text
    kNumber,  // an integer
    kSwitch   // bool, or a number holding 0 or 1
  };
  Kind kind = Kind::kNone;
  bool isUnsigned = false;  // a number whose range compares unsigned 32-bit values (-1 is above all)
  int64_t (*number)(const CDurCfg&) = nullptr;
  void (*setNumber)(CDurCfg&, int64_t) = nullptr;
  std::string (*text)(const CDurCfg&) = nullptr;  // UTF-8
  void (*setText)(CDurCfg&, std::u16string_view) = nullptr;
};

namespace settingfield {

template <auto Member, auto... Inner>
constexpr decltype(auto) Reach(auto& owner) {
  if constexpr (sizeof...(Inner) == 0)
    return (owner.*Member);
  else
    return Reach<Inner...>(owner.*Member);
}

template <auto... Path>
struct Access {
  static int64_t Number(const CDurCfg& cfg) { return static_cast<int64_t>(Reach<Path...>(cfg)); }
  static void SetNumber(CDurCfg& cfg, int64_t value) {
    auto& member = Reach<Path...>(cfg);
    using T = std::remove_reference_t<decltype(member)>;
    if constexpr (std::is_same_v<T, bool>)
      member = value != 0;
    else
      member = static_cast<T>(value);
  }
  static std::string Text(const CDurCfg& cfg) {
    const auto& member = Reach<Path...>(cfg);
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, std::u16string>)
      return plat::Utf16ToUtf8(member);
    else
      return member;
  }
  static void SetText(CDurCfg& cfg, std::u16string_view value) {
    auto& member = Reach<Path...>(cfg);
    if constexpr (std::is_same_v<std::remove_reference_t<decltype(member)>, std::u16string>)
      member = value;
    else
      member = plat::Utf16ToUtf8(value);
  }
};

}  // namespace settingfield

// The member at Path; its kind follows its type (bool: a switch).
template <auto... Path>
constexpr SettingField Field() {
  using A = settingfield::Access<Path...>;
  using T = std::remove_cvref_t<decltype(settingfield::Reach<Path...>(std::declval<CDurCfg&>()))>;
  if constexpr (std::is_same_v<T, std::u16string> || std::is_same_v<T, std::string>)
    return {.kind = SettingField::Kind::kText, .text = &A::Text, .setText = &A::SetText};
  else
    return {.kind = std::is_same_v<T, bool> ? SettingField::Kind::kSwitch : SettingField::Kind::kNumber,
            .isUnsigned = std::is_unsigned_v<T> && !std::is_same_v<T, bool>,
            .number = &A::Number,
            .setNumber = &A::SetNumber};
}

// A number member at Path that holds a switch as 0 or 1.
template <auto... Path>
constexpr SettingField SwitchField() {
  SettingField field = Field<Path...>();
  field.kind = SettingField::Kind::kSwitch;
  return field;
}

struct SettingKey {
  SettingFile file = SettingFile::kMain;
  std::string_view section = {};
  std::string_view key = {};
  SettingField field = {};
  NumberRead read = NumberRead::kLeadingNumber;
  std::string_view def = {};  // the text read for a missing key
  std::optional<SettingRange> range = std::nullopt;
  bool loaded = true;  // false: a save writes it, no load reads it
  SavedBy savedBy = SavedBy::kNobody;
  std::string_view firstRun = {};  // what the first run writes while the key has no value
  SettingControl control = {};
};

}  // namespace core
