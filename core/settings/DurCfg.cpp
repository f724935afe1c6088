/*
 * Lays out the program's folders and file paths in Initialize, then loads and saves the settings
 * held in tarvenix.ini and Sched.ini by walking the rows of kSettingKeys. Each row names its file,
 * section, key, default, range and the save that writes it. LoadKey and SavedText turn a row into
 * a member value and back. The option-group and certificate calls go through a scratch CDurCfg, so
 * they read or write given values without touching this object's members. Initialize has to run
 * first, because every load and save uses the paths it sets.
 */
#include "core/settings/DurCfg.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "core/logs/DurLogger.h"
#include "core/settings/SettingKeys.h"
#include "core/text/StringArray.h"
#include "platform/files/Files.h"
#include "platform/files/IniFile.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"

namespace core {

// Shared narrow institution code; AdoptSavedAdminCode fills it only while it is still empty.
CSharedTextA g_strAdminCodeA;

namespace {

// Read buffer sizes per file: a value keeps at most size - 1 UTF-16 units (see ReadProfileText).
constexpr size_t kMainBuffer = 520;
// Sched.ini values keep at most 63 UTF-16 units.
constexpr size_t kSchedBuffer = 64;
// The sections of the Sched.ini option groups.
constexpr std::string_view kSendDurSection = "SendDur";
constexpr std::string_view kAlimiSection = "Alimi";

bool Write(const std::u16string& path, std::string_view section, std::string_view key,
           std::string_view value) {
  return plat::WriteProfileString(plat::Utf16ToUtf8(path), section, key, value);
}

// ---- the settings keys ------------------------------------------------------------------------------
// The loads, the saves and the first-run defaults walk the rows of kSettingKeys (SettingKeys.h).

using Kind = SettingField::Kind;

// Every file other than kMain maps to Sched.ini.
const std::u16string& PathOf(const CDurCfg& cfg, SettingFile file) {
  return file == SettingFile::kMain ? cfg.m_strIniPath : cfg.m_strSchedIniPath;
}

size_t BufferOf(SettingFile file) {
  return file == SettingFile::kMain ? kMainBuffer : kSchedBuffer;
}

// A value brought into the key's range; an unsigned member's range compares unsigned 32-bit values.
int64_t Clamped(int64_t value, const SettingKey& k) {
  if (!k.range)
    return value;
  // An unsigned member compares as uint32_t, so -1 is clamped as 4294967295 rather than as a
  // negative number.
  return k.field.isUnsigned ? k.range->Clamp(static_cast<uint32_t>(value)) : k.range->Clamp(value);
}

// Reads one key from `section` of `path` into its member of `cfg`, within its range when `clamp`.
// Without a file (null) every key is missing and takes its default.
void LoadKey(CDurCfg& cfg, const SettingKey& k, const std::u16string* path, std::string_view section,
             bool clamp) {
  // Rows that are never loaded, or that have no member, are skipped.
  if (!k.loaded || k.field.kind == Kind::kNone)
    return;
  const size_t buffer = BufferOf(k.file);
  auto text = [&] {
    return path ? ReadProfileText(*path, section, k.key, k.def, buffer) : plat::Utf8ToUtf16(k.def);
  };
  if (k.field.kind == Kind::kText) {
    k.field.setText(cfg, text());
    return;
  }
  int64_t number = 0;
  if (k.read == NumberRead::kProfileInteger) {
    // The row's default text is parsed as a leading long, so "30" gives 30.
    const long def = plat::ParseLeadingLong(k.def);
    number = path ? plat::GetProfileInt(plat::Utf16ToUtf8(*path), section, k.key, def) : def;
    // Kept within int range, because the stored member is at most an int.
    number = std::clamp<int64_t>(number, INT_MIN, INT_MAX);
  } else {
    // Leading digits of the text, atoi-like: "12abc" gives 12, and text with no leading digits
    // gives 0.
    number = plat::ParseLeadingInt(plat::Utf16ToUtf8(text()));
  }
  // The option-group reads pass clamp as false and keep values out of range.
  if (clamp)
    number = Clamped(number, k);
  // A switch is stored as 0 or 1, so a stored 5 becomes 1.
  if (k.field.kind == Kind::kSwitch)
    number = number != 0 ? 1 : 0;
  k.field.setNumber(cfg, number);
}

// The text a save writes for one key of `cfg`.
std::string SavedText(const CDurCfg& cfg, const SettingKey& k) {
  switch (k.field.kind) {
    case Kind::kNone:
      return {};
    case Kind::kText:
      return k.field.text(cfg);
    case Kind::kSwitch:
      return k.field.number(cfg) != 0 ? "1" : "0";
    case Kind::kNumber:
      break;
  }
  int64_t number = k.field.number(cfg);
  // A signed range is kept on saving as well (SyncDB_Clock); the other numbers go as they are.
  if (!k.field.isUnsigned)
    number = Clamped(number, k);
  return plat::FormatC("%d", static_cast<int>(number));
}

// Loads the keys of `file`, or only those of the group `group` (read from `section` instead).
void LoadKeys(CDurCfg& cfg, SettingFile file, const std::u16string* path, std::string_view group,
              std::string_view section, bool clamp) {
  for (const SettingKey& k : kSettingKeys) {
    // With no group, each key is read from its own section; with a group, only that group's keys
    // are read, from the caller's section.
    if (k.file == file && (group.empty() || k.section == group))
      LoadKey(cfg, k, path, group.empty() ? k.section : section, clamp);
  }
}

// Writes the keys saved by `savedBy` (only those of `group`, into `section`, when a group is named), in
// table order; true when every write succeeded.
bool SaveKeys(const CDurCfg& cfg, SavedBy savedBy, const std::u16string& path, std::string_view group = {},
              std::string_view section = {}) {
  bool ok = true;
  for (const SettingKey& k : kSettingKeys) {
    // A failed write does not stop the loop, so the later keys are still written and only the
    // result turns false.
    if (k.savedBy == savedBy && (group.empty() || k.section == group))
      ok &= Write(path, group.empty() ? k.section : section, k.key, SavedText(cfg, k));
  }
  return ok;
}

}  // namespace

std::optional<SettingRange> CDurCfg::KeyRange(std::string_view section, std::string_view key) {
  const SettingKey* k = FindSettingKey(section, key);
  return k ? k->range : std::nullopt;
}

std::u16string CDurCfg::FileText(const SettingKey& key) const {
  // The empty default makes an absent key and an empty value read alike.
  return ReadProfileText(PathOf(*this, key.file), key.section, key.key, "", BufferOf(key.file));
}

std::string GetModuleDirectoryA() {
  std::string dir = plat::ProgramFolder();
  // Trailing slashes are removed, but a lone "/" is kept.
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
  // The text is cut to bufferSize - 1 units. If the last kept unit is a high surrogate it is
  // dropped too, so no half pair remains: with a buffer of 64 and 70 units, 63 are kept, or 62 if
  // unit 62 is a high surrogate.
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
  // Expects three words, month name, day and year, and formats them as yyyymmdd with zero padding,
  // so month 3 and day 5 become "03" and "05".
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
  // An unknown month, or a day or year out of range, yields empty text.
  if (month == 0 || day < 1 || day > 31 || year < 1 || year > 9999)
    return {};
  return plat::Utf8ToUtf16(plat::FormatC("%04d%02d%02d", year, month, day));
}

bool CDurCfg::Initialize() {
  m_strModuleDir = GetModuleDirectory();
  if (m_strModuleDir.empty())
    return false;
  // A trailing slash is added so every path below can be joined directly to the folder.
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
  // The help folder and the certificate file use the default names, not the names recorded in
  // Version.ini.
  m_strHelpPath = m_strModuleDir + plat::Utf8ToUtf16(DefaultFileName(kHelp)) + u"/";
  m_strSyncHistPath = m_strLogDir + u"History.Sync";
  m_strResendHistPath = m_strLogDir + u"History.Resend";
  m_strCertFilePath = m_strModuleDir + plat::Utf8ToUtf16(DefaultFileName(kCert));
  m_strCertFilePathA = plat::Utf16ToUtf8(m_strCertFilePath);
  m_strLocalDbPathUtf8 = plat::Utf16ToUtf8(m_strLocalDbPath);

  // LoadVersionIni reads m_strModuleDir to build the reference database path, so the paths above
  // must already be set.
  LoadIni();
  LoadSched();
  LoadVersionIni();
  return true;
}

bool CDurCfg::CreateFolders() const {
  bool ok = plat::MakeFolders(plat::Utf16ToUtf8(m_strBackupDir));
  // The log holds check traces: owner only, also when an older installation made it wider.
  const std::string logDir = plat::Utf16ToUtf8(m_strLogDir);
  // chmod also narrows a log folder that already existed to owner-only access.
  ok &= plat::MakeFolders(logDir, 0700) && ::chmod(logDir.c_str(), 0700) == 0;
  ok &= plat::MakeFolders(plat::Utf16ToUtf8(m_strUnzipDir));
  ok &= plat::MakeFolders(plat::Utf16ToUtf8(m_strDownloadDir));
  // All four folders are attempted even after one of them fails.
  if (!ok)
    g_durLogger.Log("CDurCfg::CreateFolders() failed: " + m_strModuleDirA, nullptr, LOG_ERROR);
  return ok;
}

void CDurCfg::LoadIni() {
  LoadKeys(*this, SettingFile::kMain, &m_strIniPath, {}, {}, true);
  m_strComVersion = ComVersionFromBuildDate(__DATE__);
}

void CDurCfg::LoadIniDefaults() {
  // With a null path every main-file key takes its default, clamped.
  LoadKeys(*this, SettingFile::kMain, nullptr, {}, {}, true);
}

bool CDurCfg::SaveIni() const {
  return SaveKeys(*this, SavedBy::kSaveIni, m_strIniPath);
}

bool CDurCfg::SaveCertOptions(bool use, std::u16string_view certPath, std::u16string_view keyPath,
                              std::string_view password) const {
  // The given values travel in a scratch object, so SaveKeys writes them while this object's
  // members stay as they are.
  CDurCfg given;
  given.m_bUseCertAutoLogin = use ? 1 : 0;
  given.m_strComCertPath = plat::Utf16ToUtf8(certPath);
  given.m_strComKeyPath = plat::Utf16ToUtf8(keyPath);
  given.m_strComKeyPW = password;
  return SaveKeys(given, SavedBy::kSaveCertOptions, m_strIniPath);
}

void CDurCfg::LoadSched() {
  LoadKeys(*this, SettingFile::kSched, &m_strSchedIniPath, {}, {}, true);
}

bool CDurCfg::SaveSched() const {
  return SaveKeys(*this, SavedBy::kSaveSched, m_strSchedIniPath);
}

void CDurCfg::ReadSendOptions(std::string_view section, SendOptions& options) const {
  // The options are read into the scratch object unclamped and copied back to the caller; this
  // object is not changed.
  CDurCfg read;
  read.m_sendDur = options;
  LoadKeys(read, SettingFile::kSched, &m_strSchedIniPath, kSendDurSection, section, false);
  options = read.m_sendDur;
}

bool CDurCfg::WriteSendOptions(std::string_view section, const SendOptions& options) const {
  CDurCfg given;
  given.m_sendDur = options;
  return SaveKeys(given, SavedBy::kSaveSched, m_strSchedIniPath, kSendDurSection, section);
}

void CDurCfg::ReadAlimiOptions(std::string_view section, AlimiOptions& options) const {
  CDurCfg read;
  read.m_alimi = options;
  LoadKeys(read, SettingFile::kSched, &m_strSchedIniPath, kAlimiSection, section, false);
  options = read.m_alimi;
}

bool CDurCfg::WriteAlimiOptions(std::string_view section, const AlimiOptions& options) const {
  CDurCfg given;
  given.m_alimi = options;
  return SaveKeys(given, SavedBy::kSaveSched, m_strSchedIniPath, kAlimiSection, section);
}

int CDurCfg::WriteAlimiDefaults() const {
  bool ok = true;
  for (const SettingKey& k : kSettingKeys) {
    // Walks the keys of both files and writes a row's first-run value only when the file holds no
    // value for it, so values already present are kept.
    if (!k.firstRun.empty() && FileText(k).empty())
      ok &= Write(PathOf(*this, k.file), k.section, k.key, k.firstRun);
  }
  if (ok)
    return 0;
  // Returns 0 when every write succeeded and -1 after any failure; the log line names Sched.ini.
  g_durLogger.Log("CDurCfg::WriteAlimiDefaults() could not write " + plat::Utf16ToUtf8(m_strSchedIniPath),
                  nullptr, LOG_ERROR);
  return -1;
}

std::u16string CDurCfg::GetAdminCode() const {
  // Read from Sched.ini on every call rather than from a member.
  return ReadProfileText(m_strSchedIniPath, "SyncDB", "AdminCode", "", kSchedBuffer);
}

bool AdoptSavedAdminCode(std::u16string_view saved) {
  // Empty text is refused. Otherwise the code is converted to CP949 and set only if the global is
  // still empty, and the result of SetIfEmpty is returned.
  return !saved.empty() && g_strAdminCodeA.SetIfEmpty(plat::Utf16ToCp949(saved));
}

}  // namespace core
