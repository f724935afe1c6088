#include "core/settings/DurCfg.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/logs/DurLogger.h"
#include "core/text/StringArray.h"
#include "platform/files/Files.h"
#include "platform/files/IniFile.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"

namespace core {

CSharedTextA g_strAdminCodeA;

namespace {

// Read buffer sizes per file: a value keeps at most size - 1 UTF-16 units (see ReadProfileText).
constexpr size_t kMainBuffer = 520;
constexpr size_t kSchedBuffer = 64;
// The sections of the Sched.ini option groups.
constexpr std::string_view kSendDurSection = "SendDur";
constexpr std::string_view kAlimiSection = "Alimi";

bool Write(const std::u16string& path, std::string_view section, std::string_view key,
           std::string_view value) {
  return plat::WriteProfileString(plat::Utf16ToUtf8(path), section, key, value);
}

// ---- the settings keys ------------------------------------------------------------------------------
// Every key the settings object reads or writes is declared once below: its section and name, how its
// text is read, its default, its range, the member it fills and which save writes it. The loads, the
// saves and the first-run defaults all walk these tables.

// How a key's text is read.
enum class ReadAs {
  Text,     // as read, cut to the file's read buffer
  Number,   // the text's leading decimal number (an empty or non-numeric text is 0)
  Integer,  // the profile-integer reader: the default only for a missing key
  Skip,     // written only, never loaded
};
// How a save writes a key.
enum class WriteAs {
  Never,
  Text,
  Number,  // "%d"
  Switch,  // "1" / "0"
};
// Which save writes a key.
enum class SavedBy {
  Nobody,
  SaveIni,
  SaveCertOptions,
  SaveSched,
};
// A load's range: unsigned compares as 32-bit unsigned values (so -1 is above every limit).
struct Clamp {
  enum Kind {
    None,
    Signed,
    Unsigned
  } kind = None;
  SettingRange range;
};
constexpr Clamp kNoClamp{};
constexpr Clamp SignedClamp(SettingRange range) {
  return {Clamp::Signed, range};
}
constexpr Clamp UnsignedClamp(SettingRange range) {
  return {Clamp::Unsigned, range};
}

template <class Owner>
using MemberOf = std::variant<std::monostate, std::u16string Owner::*, std::string Owner::*, int Owner::*,
                              uint32_t Owner::*, bool Owner::*>;

template <class Owner>
struct SettingKey {
  std::string_view section;  // empty: the section the caller names (the Sched.ini option groups)
  std::string_view key;
  ReadAs read;
  std::string_view def;
  Clamp clamp;
  MemberOf<Owner> member;
  bool isSwitch;  // the member holds "on" (the number is not 0), as bool or as 0/1
  WriteAs write;
  SavedBy savedBy;
  std::string_view firstRun = {};  // what WriteAlimiDefaults writes when the key has no value
};

using MainKey = SettingKey<CDurCfg>;
using C = CDurCfg;

// "tarvenix.ini", in the order SaveIni writes its keys (the loads do not depend on the order).
const MainKey kMainKeys[] = {
    {"Server", "Host1", ReadAs::Text, "", kNoClamp, &C::m_strHost1, false, WriteAs::Text, SavedBy::SaveIni},
    {"Server", "Port1", ReadAs::Number, "", kNoClamp, &C::m_nPort1, false, WriteAs::Number, SavedBy::SaveIni},
    {"Server", "Host2", ReadAs::Text, "", kNoClamp, &C::m_strHost2, false, WriteAs::Text, SavedBy::SaveIni},
    {"Server", "Port2", ReadAs::Number, "", kNoClamp, &C::m_nPort2, false, WriteAs::Number, SavedBy::SaveIni},
    {"Option", "Cert_Time", ReadAs::Number, "", kNoClamp, &C::m_nCertTime, false, WriteAs::Number,
     SavedBy::SaveIni},
    {"Option", "Standard_Result_Window", ReadAs::Number, "1", kNoClamp, &C::m_bStandardResultWindow, true,
     WriteAs::Switch, SavedBy::SaveIni},
    {"Option", "Start_Cert", ReadAs::Number, "", kNoClamp, &C::m_bStartCert, true, WriteAs::Switch,
     SavedBy::SaveIni},
    {"Option", "LEDONOFF", ReadAs::Number, "1", kNoClamp, &C::m_bLedOnOff, true, WriteAs::Switch,
     SavedBy::SaveIni},
    {"Option", "OldVio", ReadAs::Number, "0", kNoClamp, &C::m_bOldVio, true, WriteAs::Switch,
     SavedBy::SaveIni},
    {"Option", "Windows_Start_Run", ReadAs::Number, "", kNoClamp, &C::m_bWindowsStartRun, true,
     WriteAs::Switch, SavedBy::SaveIni},
    {"Option", "SyncDB_Clock", ReadAs::Integer, "3", SignedClamp(kSyncDbClockRange), &C::m_nSyncDBClock,
     false, WriteAs::Number, SavedBy::SaveIni},
    {"Server", "TimeOut", ReadAs::Number, "10000", UnsignedClamp(kTimeOutRange), &C::m_nTimeOut, false,
     WriteAs::Number, SavedBy::SaveIni},
    {"Server", "TimeOut_Connect", ReadAs::Number, "5000", UnsignedClamp(kTimeOutConnectRange),
     &C::m_nTimeOutConnect, false, WriteAs::Number, SavedBy::SaveIni},
    {"Log", "Log", ReadAs::Number, "", kNoClamp, &C::m_bLog, true, WriteAs::Switch, SavedBy::SaveIni},
    {"Broker", "Broker", ReadAs::Number, "", kNoClamp, &C::m_bBroker, true, WriteAs::Switch,
     SavedBy::SaveIni},
    {"Broker", "BRO_Host1", ReadAs::Text, "", kNoClamp, &C::m_strBroHost1, false, WriteAs::Text,
     SavedBy::SaveIni},
    {"Broker", "BRO_Port1", ReadAs::Number, "", kNoClamp, &C::m_nBroPort1, false, WriteAs::Number,
     SavedBy::SaveIni},
    {"Com", "Version", ReadAs::Skip, "", kNoClamp, &C::m_strComVersion, false, WriteAs::Text,
     SavedBy::SaveIni},
    {"Option", "UseCertAutoLogin", ReadAs::Number, "", kNoClamp, &C::m_bUseCertAutoLogin, true,
     WriteAs::Switch, SavedBy::SaveCertOptions},
    {"Option", "ComCertPath", ReadAs::Text, "", kNoClamp, &C::m_strComCertPath, false, WriteAs::Text,
     SavedBy::SaveCertOptions},
    {"Option", "ComKeyPath", ReadAs::Text, "", kNoClamp, &C::m_strComKeyPath, false, WriteAs::Text,
     SavedBy::SaveCertOptions},
    {"Option", "ComKeyPW", ReadAs::Text, "", kNoClamp, &C::m_strComKeyPW, false, WriteAs::Text,
     SavedBy::SaveCertOptions},
    // Read only: the settings window does not edit it, so saving leaves it as the administrator wrote it.
    {"Server", "MaxBodyLength", ReadAs::Number, "16777216", UnsignedClamp(kMaxBodyLengthRange),
     &C::m_nMaxBodyLength, false, WriteAs::Never, SavedBy::Nobody},
    {"Log", "Debug", ReadAs::Number, "", kNoClamp, &C::m_bDebug, true, WriteAs::Never, SavedBy::Nobody},
    {"Menu", "DurSetting", ReadAs::Number, "", kNoClamp, &C::m_bDurSetting, true, WriteAs::Never,
     SavedBy::Nobody},
    {"Menu", "Developer", ReadAs::Number, "", kNoClamp, &C::m_bDeveloper, true, WriteAs::Never,
     SavedBy::Nobody},
    {"Menu", "UserMenuSetting", ReadAs::Text, "", kNoClamp, &C::m_strUserMenuSetting, false, WriteAs::Text,
     SavedBy::Nobody},
    // Read only: a deployment value.
    {"Server", "MediInfoURL", ReadAs::Text, "", kNoClamp, &C::m_strMediInfoUrl, false, WriteAs::Never,
     SavedBy::Nobody},
    // Read only: a deployment value.
    {"Option", "SupportTel", ReadAs::Text, "", kNoClamp, &C::m_strSupportTel, false, WriteAs::Never,
     SavedBy::Nobody},
    {"Server", "PortalURL", ReadAs::Text, "", kNoClamp, &C::m_strPortalUrl, false, WriteAs::Never,
     SavedBy::Nobody},
};

// "Sched.ini" [SyncDB].
const MainKey kSyncKeys[] = {
    {"SyncDB", "User", ReadAs::Integer, "1", kNoClamp, &C::m_bSyncUser, true, WriteAs::Switch,
     SavedBy::SaveSched},
};

// "Sched.ini" retransmission options, in a section the caller names (kSendDurSection).
const SettingKey<SendOptions> kSendKeys[] = {
    {"", "Login", ReadAs::Integer, "1", kNoClamp, &SendOptions::Login, true, WriteAs::Switch,
     SavedBy::SaveSched},
    {"", "User", ReadAs::Integer, "1", kNoClamp, &SendOptions::User, true, WriteAs::Switch,
     SavedBy::SaveSched},
    {"", "ExitMsg", ReadAs::Integer, "1", kNoClamp, &SendOptions::ExitMsg, true, WriteAs::Switch,
     SavedBy::SaveSched},
    {"", "RetryCycle", ReadAs::Integer, "10", UnsignedClamp(kResendCycleRange), &SendOptions::RetryCycle,
     false, WriteAs::Number, SavedBy::SaveSched},
};

// "Sched.ini" notifier options, in a section the caller names (kAlimiSection), in the order the first-run
// defaults are written.
const SettingKey<AlimiOptions> kAlimiKeys[] = {
    {"", "RetryCycle", ReadAs::Integer, "60", UnsignedClamp(kAlimiRetryCycleRange), &AlimiOptions::RetryCycle,
     false, WriteAs::Number, SavedBy::SaveSched, "60"},
    {"", "ExitMsg", ReadAs::Integer, "1", kNoClamp, &AlimiOptions::ExitMsg, true, WriteAs::Switch,
     SavedBy::SaveSched, "1"},
    {"", "LastMsgNo", ReadAs::Text, "", kNoClamp, &AlimiOptions::LastMsgNo, false, WriteAs::Text,
     SavedBy::Nobody, "00000000000"},
    {"", "AlimiWinTimeout", ReadAs::Integer, "3", SignedClamp(kAlimiWinTimeoutRange),
     &AlimiOptions::AlimiWinTimeout, false, WriteAs::Number, SavedBy::SaveSched, "3"},
    {"", "UserType", ReadAs::Skip, "", kNoClamp, std::monostate{}, false, WriteAs::Never, SavedBy::Nobody,
     "U"},
    {"", "CheckMsg", ReadAs::Integer, "0", kNoClamp, &AlimiOptions::CheckMsg, false, WriteAs::Number,
     SavedBy::Nobody, "0"},
    {"", "UseAlimi", ReadAs::Integer, "1", kNoClamp, &AlimiOptions::UseAlimi, true, WriteAs::Switch,
     SavedBy::SaveSched, "1"},
};

int64_t Clamped(int64_t value, const Clamp& clamp) {
  switch (clamp.kind) {
    case Clamp::None:
      return value;
    case Clamp::Signed:
      return clamp.range.Clamp(value);
    case Clamp::Unsigned:
      return clamp.range.Clamp(static_cast<uint32_t>(value));
  }
  return value;
}

// The loaded value of one key into its member of `owner`.
template <class Owner>
void LoadKey(Owner& owner, const SettingKey<Owner>& k, const std::u16string& path, std::string_view section,
             size_t buffer, bool clamp) {
  if (k.read == ReadAs::Skip)
    return;
  const std::string_view sec = k.section.empty() ? section : k.section;
  std::u16string text;
  int64_t number = 0;
  if (k.read == ReadAs::Integer) {
    number = plat::GetProfileInt(plat::Utf16ToUtf8(path), sec, k.key, plat::ParseLeadingLong(k.def));
    number = std::clamp<int64_t>(number, INT_MIN, INT_MAX);
  } else {
    text = ReadProfileText(path, sec, k.key, k.def, buffer);
    number = plat::ParseLeadingInt(plat::Utf16ToUtf8(text));
  }
  if (clamp)
    number = Clamped(number, k.clamp);
  if (k.isSwitch)
    number = number != 0 ? 1 : 0;
  std::visit(
      [&](auto member) {
        using M = decltype(member);
        if constexpr (std::is_same_v<M, std::u16string Owner::*>)
          owner.*member = std::move(text);
        else if constexpr (std::is_same_v<M, std::string Owner::*>)
          owner.*member = plat::Utf16ToUtf8(text);
        else if constexpr (std::is_same_v<M, bool Owner::*>)
          owner.*member = number != 0;
        else if constexpr (!std::is_same_v<M, std::monostate>)
          owner.*member = static_cast<std::remove_reference_t<decltype(owner.*member)>>(number);
      },
      k.member);
}

// Applies the key's range to a value already loaded (LoadSched after the option readers).
template <class Owner>
void ClampKey(Owner& owner, const SettingKey<Owner>& k) {
  std::visit(
      [&](auto member) {
        using M = decltype(member);
        if constexpr (std::is_same_v<M, int Owner::*> || std::is_same_v<M, uint32_t Owner::*>)
          owner.*member = static_cast<std::remove_reference_t<decltype(owner.*member)>>(
              Clamped(static_cast<int64_t>(owner.*member), k.clamp));
      },
      k.member);
}

// The text a save writes for one key of `owner`.
template <class Owner>
std::string SavedText(const Owner& owner, const SettingKey<Owner>& k) {
  return std::visit(
      [&](auto member) -> std::string {
        using M = decltype(member);
        if constexpr (std::is_same_v<M, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<M, std::u16string Owner::*>) {
          return plat::Utf16ToUtf8(owner.*member);
        } else if constexpr (std::is_same_v<M, std::string Owner::*>) {
          return owner.*member;
        } else {
          int64_t number = static_cast<int64_t>(owner.*member);
          if (k.write == WriteAs::Switch)
            return number != 0 ? "1" : "0";
          // A signed range is kept on saving as well (SyncDB_Clock); the other numbers go as they are.
          if (k.clamp.kind == Clamp::Signed)
            number = Clamped(number, k.clamp);
          return plat::FormatC("%d", static_cast<int>(number));
        }
      },
      k.member);
}

template <class Owner, size_t N>
void LoadKeys(Owner& owner, const SettingKey<Owner> (&keys)[N], const std::u16string& path,
              std::string_view section, size_t buffer, bool clamp) {
  for (const auto& k : keys)
    LoadKey(owner, k, path, section, buffer, clamp);
}

// Writes every key of `keys` saved by `savedBy`, in table order; true when every write succeeded.
template <class Owner, size_t N>
bool SaveKeys(const Owner& owner, const SettingKey<Owner> (&keys)[N], const std::u16string& path,
              std::string_view section, SavedBy savedBy) {
  bool ok = true;
  for (const auto& k : keys) {
    if (k.savedBy == savedBy && k.write != WriteAs::Never)
      ok &= Write(path, k.section.empty() ? section : k.section, k.key, SavedText(owner, k));
  }
  return ok;
}

// The range of [section] key among `keys`, whose empty sections stand for `groupSection`.
template <class Owner, size_t N>
std::optional<SettingRange> RangeAmong(const SettingKey<Owner> (&keys)[N], std::string_view groupSection,
                                       std::string_view section, std::string_view key) {
  for (const auto& k : keys) {
    if ((k.section.empty() ? groupSection : k.section) == section && k.key == key)
      return k.clamp.kind == Clamp::None ? std::nullopt : std::optional(k.clamp.range);
  }
  return std::nullopt;
}

}  // namespace

std::optional<SettingRange> CDurCfg::KeyRange(std::string_view section, std::string_view key) {
  if (auto range = RangeAmong(kMainKeys, {}, section, key))
    return range;
  if (auto range = RangeAmong(kSyncKeys, {}, section, key))
    return range;
  if (auto range = RangeAmong(kSendKeys, kSendDurSection, section, key))
    return range;
  return RangeAmong(kAlimiKeys, kAlimiSection, section, key);
}

std::string GetModuleDirectoryA() {
  std::string dir = plat::ProgramFolder();
  while (dir.size() > 1 && dir.back() == '/')
    dir.pop_back();
  return dir;
}

std::u16string GetModuleDirectory() {
  return plat::Utf8ToUtf16(GetModuleDirectoryA());
}

std::u16string ReadProfileText(const std::u16string& path, std::string_view section, std::string_view key,
                               std::string_view def, size_t bufferSize) {
  std::u16string text = plat::Utf8ToUtf16(plat::GetProfileString(plat::Utf16ToUtf8(path), section, key, def));
  if (text.size() < bufferSize)
    return text;
  size_t keep = bufferSize - 1;
  if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF)
    --keep;
  text.resize(keep);
  return text;
}

std::u16string ComVersionFromBuildDate(std::string_view buildDate) {
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<std::string> words;
  SplitBySpace(buildDate, words);
  if (words.size() != 3)
    return {};
  int month = 0;
  for (size_t i = 0; i < kMonths.size(); ++i) {
    if (words[0] == kMonths[i])
      month = static_cast<int>(i) + 1;
  }
  const int day = plat::ParseLeadingInt(words[1]);
  const int year = plat::ParseLeadingInt(words[2]);
  if (month == 0 || day < 1 || day > 31 || year < 1 || year > 9999)
    return {};
  return plat::Utf8ToUtf16(plat::FormatC("%04d%02d%02d", year, month, day));
}

bool CDurCfg::Initialize() {
  m_strModuleDir = GetModuleDirectory();
  if (m_strModuleDir.empty())
    return false;
  if (m_strModuleDir.back() != u'/')
    m_strModuleDir += u'/';
  m_strModuleDirA = plat::Utf16ToUtf8(m_strModuleDir);
  if (!plat::FolderExists(m_strModuleDirA) && !plat::MakeFolders(m_strModuleDirA))
    return false;

  m_strBackupDir = m_strModuleDir + u"backup/";
  m_strLogDir = m_strModuleDir + u"log/";
  m_strUnzipDir = m_strBackupDir + u"unzip/";
  m_strDownloadDir = m_strBackupDir + u"download/";
  m_strIniPath = m_strModuleDir + u"tarvenix.ini";
  m_strSchedIniPath = m_strModuleDir + u"Sched.ini";
  m_strLocalDbPath = m_strModuleDir + u"tarvenix.db";
  m_strVersionIniPath = m_strModuleDir + u"Version.ini";
  m_strHelpPath = m_strModuleDir + plat::Utf8ToUtf16(DefaultFileName(kHelp)) + u"/";
  m_strSyncHistPath = m_strLogDir + u"History.Sync";
  m_strResendHistPath = m_strLogDir + u"History.Resend";
  m_strCertFilePath = m_strModuleDir + plat::Utf8ToUtf16(DefaultFileName(kCert));
  m_strCertFilePathA = plat::Utf16ToUtf8(m_strCertFilePath);
  m_strLocalDbPathUtf8 = plat::Utf16ToUtf8(m_strLocalDbPath);

  LoadIni();
  LoadSched();
  LoadVersionIni();
  return true;
}

bool CDurCfg::CreateFolders() const {
  bool ok = plat::MakeFolders(plat::Utf16ToUtf8(m_strBackupDir));
  // The log holds check traces: owner only, also when an older installation made it wider.
  const std::string logDir = plat::Utf16ToUtf8(m_strLogDir);
  ok &= plat::MakeFolders(logDir, 0700) && ::chmod(logDir.c_str(), 0700) == 0;
  ok &= plat::MakeFolders(plat::Utf16ToUtf8(m_strUnzipDir));
  ok &= plat::MakeFolders(plat::Utf16ToUtf8(m_strDownloadDir));
  if (!ok)
    g_durLogger.Log("CDurCfg::CreateFolders() failed: " + m_strModuleDirA, nullptr, LOG_ERROR);
  return ok;
}

void CDurCfg::LoadIni() {
  LoadKeys(*this, kMainKeys, m_strIniPath, {}, kMainBuffer, true);
  m_strComVersion = ComVersionFromBuildDate(__DATE__);
}

bool CDurCfg::SaveIni() const {
  return SaveKeys(*this, kMainKeys, m_strIniPath, {}, SavedBy::SaveIni);
}

bool CDurCfg::SaveCertOptions(bool use, std::u16string_view certPath, std::u16string_view keyPath,
                              std::string_view password) const {
  CDurCfg given;
  given.m_bUseCertAutoLogin = use ? 1 : 0;
  given.m_strComCertPath = plat::Utf16ToUtf8(certPath);
  given.m_strComKeyPath = plat::Utf16ToUtf8(keyPath);
  given.m_strComKeyPW = password;
  return SaveKeys(given, kMainKeys, m_strIniPath, {}, SavedBy::SaveCertOptions);
}

void CDurCfg::LoadSched() {
  LoadKeys(*this, kSyncKeys, m_strSchedIniPath, {}, kSchedBuffer, true);
  ReadSendOptions(kSendDurSection, m_sendDur);
  for (const auto& k : kSendKeys)
    ClampKey(m_sendDur, k);
  ReadAlimiOptions(kAlimiSection, m_alimi);
  for (const auto& k : kAlimiKeys)
    ClampKey(m_alimi, k);
}

bool CDurCfg::SaveSched() const {
  bool ok = SaveKeys(*this, kSyncKeys, m_strSchedIniPath, {}, SavedBy::SaveSched);
  ok &= WriteSendOptions(kSendDurSection, m_sendDur);
  ok &= WriteAlimiOptions(kAlimiSection, m_alimi);
  return ok;
}

void CDurCfg::ReadSendOptions(std::string_view section, SendOptions& options) const {
  LoadKeys(options, kSendKeys, m_strSchedIniPath, section, kSchedBuffer, false);
}

bool CDurCfg::WriteSendOptions(std::string_view section, const SendOptions& options) const {
  return SaveKeys(options, kSendKeys, m_strSchedIniPath, section, SavedBy::SaveSched);
}

void CDurCfg::ReadAlimiOptions(std::string_view section, AlimiOptions& options) const {
  LoadKeys(options, kAlimiKeys, m_strSchedIniPath, section, kSchedBuffer, false);
}

bool CDurCfg::WriteAlimiOptions(std::string_view section, const AlimiOptions& options) const {
  return SaveKeys(options, kAlimiKeys, m_strSchedIniPath, section, SavedBy::SaveSched);
}

int CDurCfg::WriteAlimiDefaults() const {
  bool ok = true;
  for (const auto& k : kAlimiKeys) {
    if (ReadProfileText(m_strSchedIniPath, kAlimiSection, k.key, "", kSchedBuffer).empty())
      ok &= Write(m_strSchedIniPath, kAlimiSection, k.key, k.firstRun);
  }
  if (ok)
    return 0;
  g_durLogger.Log("CDurCfg::WriteAlimiDefaults() could not write " + plat::Utf16ToUtf8(m_strSchedIniPath),
                  nullptr, LOG_ERROR);
  return -1;
}

std::u16string CDurCfg::GetAdminCode() const {
  return ReadProfileText(m_strSchedIniPath, "SyncDB", "AdminCode", "", kSchedBuffer);
}

bool AdoptSavedAdminCode(std::u16string_view saved) {
  return !saved.empty() && g_strAdminCodeA.SetIfEmpty(plat::Utf16ToCp949(saved));
}

}  // namespace core
