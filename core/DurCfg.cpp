/*
 * Loads, bounds and saves the program's settings from tarvenix.ini, Sched.ini and Version.ini in
 * the program folder, and records downloaded component files. CDurCfg::Initialize derives every
 * folder and file path from the program folder before running the loaders, which read through
 * ReadProfileText and clamp each number to its range. Component data sits in three parallel arrays
 * indexed like kSections. CDurCfgHolder keeps the settings as an immutable shared snapshot: a
 * writer copies the current one under a write lock, changes the copy and publishes it, while
 * readers only take the current pointer.
 */
#include "core/DurCfg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <utility>

#include "core/DurLogger.h"
#include "core/StringArray.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

namespace core {

// Settings shared by the whole program; the holder methods below replace them by publishing a new
// snapshot.
CDurCfgHolder g_cfgDur;
// Receives the CP949 form of the AdminCode setting from GetAdminCode.
CSharedTextA g_strAdminCodeA;

namespace {

// Read buffer sizes per file: a value keeps at most size - 1 UTF-16 units (see ReadProfileText).
constexpr size_t kMainBuffer = 520;
// Sched.ini values such as LastMsgNo and AdminCode keep at most 63 UTF-16 units.
constexpr size_t kSchedBuffer = 64;
constexpr size_t kVersionBuffer = 260;

// Version.ini section names in component index order; kDefaultFileNames and the arrays filled by
// LoadVersionIni follow the same order.
constexpr std::array<std::string_view, CDurCfg::kComponentCount> kSections = {
    "DURMASTERDB", "TARVENIX", "HELP", "CERT", "ORBALITH", "MEDIDB"};
// Executables carry no extension and the help topics are a folder (see the component name table).
constexpr std::array<std::string_view, CDurCfg::kComponentCount> kDefaultFileNames = {
    "m.db", "tarvenix", "help", "ViViru.der", "orbalith", "medi.db"};
// Used when Version.ini gives no program version or one that is not six units starting with 03.
constexpr std::u16string_view kDefaultProgramVersion = u"030000";

std::string U8(std::u16string_view text) {
  return plat::Utf16ToUtf8(text);
}
std::u16string U16(std::string_view text) {
  return plat::Utf8ToUtf16(text);
}

// The text read as a decimal integer: leading blanks, an optional sign and the leading digits; an
// empty or non-numeric text is 0, an overflow saturates.
int ToNumber(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
    negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Stops once the value passes INT_MAX + 1, so a long digit run cannot overflow; INT_MAX + 1
    // itself is allowed so "-2147483648" gives INT_MIN. Example: "  -12ab" gives -12, and
    // "99999999999" stops after ten digits and saturates to INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1)
      break;
  }
  if (negative)
    value = -value;
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

// tarvenix.ini numbers are read as text first, so "80x" gives 80 and an empty default gives 0.
int ReadNumber(const std::u16string& path, std::string_view section, std::string_view key,
               std::string_view def) {
  return ToNumber(ReadProfileText(path, section, key, def, kMainBuffer));
}

// The platform parses the number; its long result is narrowed to the int range.
int ReadInt(const std::u16string& path, std::string_view section, std::string_view key, int def) {
  long value = plat::GetProfileInt(U8(path), section, key, def);
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

// For TimeOut, 1000 becomes 3000 and 50000 becomes 30000.
uint32_t ClampUnsigned(int value, uint32_t low, uint32_t high) {
  uint32_t v = static_cast<uint32_t>(value);
  if (v < low)
    return low;
  if (v > high)
    return high;
  return v;
}

int ClampSigned(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

// Each writer returns what the platform write reports, so the Save methods can combine the
// results.
bool Write(const std::u16string& path, std::string_view section, std::string_view key,
           std::string_view value) {
  return plat::WriteProfileString(U8(path), section, key, value);
}
bool WriteWide(const std::u16string& path, std::string_view section, std::string_view key,
               std::u16string_view value) {
  return Write(path, section, key, U8(value));
}
bool WriteInt(const std::u16string& path, std::string_view section, std::string_view key, int value) {
  return Write(path, section, key, plat::FormatC("%d", value));
}
bool WriteSwitch(const std::u16string& path, std::string_view section, std::string_view key, bool on) {
  return Write(path, section, key, on ? "1" : "0");
}

// One plain path component: not empty, not "." or "..", no separator and no NUL.
bool IsPlainName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..")
    return false;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\' || c == u'\0')
      return false;
  }
  return true;
}

}  // namespace

std::string_view CDurCfg::ComponentSection(int index) {
  if (index < 0 || index >= kComponentCount)
    return {};
  return kSections[static_cast<size_t>(index)];
}

std::string_view CDurCfg::DefaultFileName(int index) {
  if (index < 0 || index >= kComponentCount)
    return {};
  return kDefaultFileNames[static_cast<size_t>(index)];
}

// Exact, case-sensitive match; any other name gives -1, which SetByName and PutFileInfo treat as
// refusal.
int CDurCfg::ComponentIndex(std::string_view section) {
  for (int i = 0; i < kComponentCount; ++i) {
    if (kSections[static_cast<size_t>(i)] == section)
      return i;
  }
  return -1;
}

std::string GetModuleDirectoryA() {
  std::string dir = plat::ProgramFolder();
  // Trailing slashes are dropped but a lone "/" is kept: "/opt/app//" becomes "/opt/app".
  while (dir.size() > 1 && dir.back() == '/')
    dir.pop_back();
  return dir;
}

std::u16string GetModuleDirectory() {
  return U16(GetModuleDirectoryA());
}

std::u16string ReadProfileText(const std::u16string& path, std::string_view section, std::string_view key,
                               std::string_view def, size_t bufferSize) {
  std::u16string text = U16(plat::GetProfileString(U8(path), section, key, def));
  // A text shorter than the buffer is returned whole; a longer one is cut to bufferSize - 1 units,
  // as a terminated fixed buffer would hold.
  if (text.size() < bufferSize)
    return text;
  size_t keep = bufferSize - 1;
  // Cutting right after a high surrogate would leave half a pair, so that unit goes too: with
  // bufferSize 64 and a high surrogate at index 62, 62 units are kept instead of 63.
  if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF)
    --keep;
  text.resize(keep);
  return text;
}

// Turns a month word, day and year into yyyymmdd; any other word count, an unknown month, or a day
// or year out of range gives an empty text.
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
  int day = ToNumber(U16(words[1]));
  int year = ToNumber(U16(words[2]));
  if (month == 0 || day < 1 || day > 31 || year < 1 || year > 9999)
    return {};
  // Zero padding makes day 7 of Mar come out as 0307 after the four-digit year.
  return U16(plat::FormatC("%04d%02d%02d", year, month, day));
}

// Paths are set before the loaders because each loader reads the file whose path is set here, and
// LoadVersionIni joins names to m_strModuleDir. It fails only when the program folder is unknown
// or cannot be made; the loaders do not affect the result, and subfolders are left to
// CreateFolders.
bool CDurCfg::Initialize() {
  m_strModuleDir = GetModuleDirectory();
  if (m_strModuleDir.empty())
    return false;
  // Every derived path below is built by plain concatenation and relies on this trailing slash.
  if (m_strModuleDir.back() != u'/')
    m_strModuleDir += u'/';
  m_strModuleDirA = U8(m_strModuleDir);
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
  m_strHelpPath = m_strModuleDir + U16(kDefaultFileNames[kHelp]) + u"/";
  m_strSyncHistPath = m_strLogDir + u"History.Sync";
  m_strResendHistPath = m_strLogDir + u"History.Resend";
  m_strCertFilePath = m_strModuleDir + U16(kDefaultFileNames[kCert]);
  m_strCertFilePathA = U8(m_strCertFilePath);
  m_strLocalDbPathUtf8 = U8(m_strLocalDbPath);

  LoadIni();
  LoadSched();
  LoadVersionIni();
  GetAdminCode();
  return true;
}

// Returns true whatever the folder calls report.
bool CDurCfg::CreateFolders() const {
  plat::MakeFolders(U8(m_strBackupDir));
  // The log holds check traces: owner only, also when an older installation made it wider.
  const std::string logDir = U8(m_strLogDir);
  if (plat::MakeFolders(logDir, 0700))
    ::chmod(logDir.c_str(), 0700);
  plat::MakeFolders(U8(m_strUnzipDir));
  plat::MakeFolders(U8(m_strDownloadDir));
  return true;
}

// Absent keys take their defaults: most switches and numbers 0, Standard_Result_Window and
// LEDONOFF on. The clamped members hold in-range numbers after each load.
void CDurCfg::LoadIni() {
  const std::u16string& ini = m_strIniPath;
  m_strHost1 = ReadProfileText(ini, "Server", "Host1", "", kMainBuffer);
  m_nPort1 = ReadNumber(ini, "Server", "Port1", "");
  m_strHost2 = ReadProfileText(ini, "Server", "Host2", "", kMainBuffer);
  m_nPort2 = ReadNumber(ini, "Server", "Port2", "");
  m_nCertTime = ReadNumber(ini, "Option", "Cert_Time", "");
  m_bStandardResultWindow = ReadNumber(ini, "Option", "Standard_Result_Window", "1") != 0;
  m_bStartCert = ReadNumber(ini, "Option", "Start_Cert", "") != 0;
  m_bWindowsStartRun = ReadNumber(ini, "Option", "Windows_Start_Run", "") != 0;
  m_nSyncDBClock = ClampSigned(ReadInt(ini, "Option", "SyncDB_Clock", 3), 0, 23);
  m_bUseCertAutoLogin = ReadNumber(ini, "Option", "UseCertAutoLogin", "") != 0 ? 1 : 0;
  m_strComCertPath = U8(ReadProfileText(ini, "Option", "ComCertPath", "", kMainBuffer));
  m_strComKeyPath = U8(ReadProfileText(ini, "Option", "ComKeyPath", "", kMainBuffer));
  m_strComKeyPW = U8(ReadProfileText(ini, "Option", "ComKeyPW", "", kMainBuffer));
  m_bLedOnOff = ReadNumber(ini, "Option", "LEDONOFF", "1") != 0 ? 1 : 0;
  m_bOldVio = ReadNumber(ini, "Option", "OldVio", "0") != 0 ? 1 : 0;
  m_nTimeOut = ClampUnsigned(ReadNumber(ini, "Server", "TimeOut", "10000"), 3000, 30000);
  m_nTimeOutConnect = ClampUnsigned(ReadNumber(ini, "Server", "TimeOut_Connect", "5000"), 5000, 20000);
  // Between 1 MiB and 256 MiB; the default 16777216 is 16 << 20.
  m_nMaxBodyLength =
      ClampUnsigned(ReadNumber(ini, "Server", "MaxBodyLength", "16777216"), 1u << 20, 256u << 20);
  m_bLog = ReadNumber(ini, "Log", "Log", "") != 0;
  m_bDebug = ReadNumber(ini, "Log", "Debug", "") != 0;
  m_bBroker = ReadNumber(ini, "Broker", "Broker", "") != 0;
  m_strBroHost1 = ReadProfileText(ini, "Broker", "BRO_Host1", "", kMainBuffer);
  m_nBroPort1 = ReadNumber(ini, "Broker", "BRO_Port1", "");
  m_bDurSetting = ReadNumber(ini, "Menu", "DurSetting", "") != 0;
  m_bDeveloper = ReadNumber(ini, "Menu", "Developer", "") != 0;
  m_strUserMenuSetting = ReadProfileText(ini, "Menu", "UserMenuSetting", "", kMainBuffer);
  // Taken from the build date of this file, not from the INI; SaveIni writes it under [Com]
  // Version.
  m_strComVersion = ComVersionFromBuildDate(__DATE__);
}

// Combined with &= so every key is still written after a failed one, and the result is false if
// any write failed. Debug, the Menu keys, MaxBodyLength and the certificate keys are not written
// here.
bool CDurCfg::SaveIni() const {
  const std::u16string& ini = m_strIniPath;
  bool ok = true;
  ok &= WriteWide(ini, "Server", "Host1", m_strHost1);
  ok &= WriteInt(ini, "Server", "Port1", m_nPort1);
  ok &= WriteWide(ini, "Server", "Host2", m_strHost2);
  ok &= WriteInt(ini, "Server", "Port2", m_nPort2);
  ok &= WriteInt(ini, "Option", "Cert_Time", m_nCertTime);
  ok &= WriteSwitch(ini, "Option", "Standard_Result_Window", m_bStandardResultWindow);
  ok &= WriteSwitch(ini, "Option", "Start_Cert", m_bStartCert);
  ok &= WriteSwitch(ini, "Option", "LEDONOFF", m_bLedOnOff != 0);
  ok &= WriteSwitch(ini, "Option", "OldVio", m_bOldVio != 0);
  ok &= WriteSwitch(ini, "Option", "Windows_Start_Run", m_bWindowsStartRun);
  ok &= WriteInt(ini, "Option", "SyncDB_Clock", ClampSigned(m_nSyncDBClock, 0, 23));
  ok &= WriteInt(ini, "Server", "TimeOut", static_cast<int>(m_nTimeOut));
  ok &= WriteInt(ini, "Server", "TimeOut_Connect", static_cast<int>(m_nTimeOutConnect));
  ok &= WriteSwitch(ini, "Log", "Log", m_bLog);
  ok &= WriteSwitch(ini, "Broker", "Broker", m_bBroker);
  ok &= WriteWide(ini, "Broker", "BRO_Host1", m_strBroHost1);
  ok &= WriteInt(ini, "Broker", "BRO_Port1", m_nBroPort1);
  ok &= WriteWide(ini, "Com", "Version", m_strComVersion);
  return ok;
}

// Writes the certificate keys straight to the file and leaves this object unchanged; the members
// pick them up on the next LoadIni.
bool CDurCfg::SaveCertOptions(bool use, std::u16string_view certPath, std::u16string_view keyPath,
                              std::string_view password) const {
  bool ok = true;
  ok &= WriteSwitch(m_strIniPath, "Option", "UseCertAutoLogin", use);
  ok &= WriteWide(m_strIniPath, "Option", "ComCertPath", certPath);
  ok &= WriteWide(m_strIniPath, "Option", "ComKeyPath", keyPath);
  ok &= Write(m_strIniPath, "Option", "ComKeyPW", password);
  return ok;
}

// Retry cycles are bounded after reading: for SendDur 0 becomes 1 and 45 becomes 30; for Alimi 10
// becomes 60 and 200 becomes 120.
void CDurCfg::LoadSched() {
  m_bSyncUser = ReadInt(m_strSchedIniPath, "SyncDB", "User", 1) != 0;
  ReadSendOptions("SendDur", m_sendDur);
  if (m_sendDur.RetryCycle == 0)
    m_sendDur.RetryCycle = 1;
  if (m_sendDur.RetryCycle > 30)
    m_sendDur.RetryCycle = 30;
  ReadAlimiOptions("Alimi", m_alimi);
  if (m_alimi.RetryCycle < 60)
    m_alimi.RetryCycle = 60;
  if (m_alimi.RetryCycle > 120)
    m_alimi.RetryCycle = 120;
  m_alimi.AlimiWinTimeout = ClampSigned(m_alimi.AlimiWinTimeout, 3, 30);
}

bool CDurCfg::SaveSched() const {
  bool ok = WriteSwitch(m_strSchedIniPath, "SyncDB", "User", m_bSyncUser);
  ok &= WriteSendOptions("SendDur", m_sendDur);
  ok &= WriteAlimiOptions("Alimi", m_alimi);
  return ok;
}

void CDurCfg::ReadSendOptions(std::string_view section, SendOptions& options) const {
  const std::u16string& ini = m_strSchedIniPath;
  options.Login = ReadInt(ini, section, "Login", 1) != 0;
  options.User = ReadInt(ini, section, "User", 1) != 0;
  options.ExitMsg = ReadInt(ini, section, "ExitMsg", 1) != 0;
  options.RetryCycle = static_cast<uint32_t>(ReadInt(ini, section, "RetryCycle", 10));
}

bool CDurCfg::WriteSendOptions(std::string_view section, const SendOptions& options) const {
  const std::u16string& ini = m_strSchedIniPath;
  bool ok = true;
  ok &= WriteSwitch(ini, section, "Login", options.Login);
  ok &= WriteSwitch(ini, section, "User", options.User);
  ok &= WriteSwitch(ini, section, "ExitMsg", options.ExitMsg);
  ok &= WriteInt(ini, section, "RetryCycle", static_cast<int>(options.RetryCycle));
  return ok;
}

// LastMsgNo and CheckMsg are read here but not written by WriteAlimiOptions, so saving leaves
// their values in the file as they are.
void CDurCfg::ReadAlimiOptions(std::string_view section, AlimiOptions& options) const {
  const std::u16string& ini = m_strSchedIniPath;
  options.RetryCycle = static_cast<uint32_t>(ReadInt(ini, section, "RetryCycle", 60));
  options.ExitMsg = ReadInt(ini, section, "ExitMsg", 1) != 0;
  options.LastMsgNo = ReadProfileText(ini, section, "LastMsgNo", "", kSchedBuffer);
  options.AlimiWinTimeout = ReadInt(ini, section, "AlimiWinTimeout", 3);
  options.CheckMsg = ReadInt(ini, section, "CheckMsg", 0);
  options.UseAlimi = ReadInt(ini, section, "UseAlimi", 1) != 0;
}

bool CDurCfg::WriteAlimiOptions(std::string_view section, const AlimiOptions& options) const {
  const std::u16string& ini = m_strSchedIniPath;
  bool ok = true;
  ok &= WriteInt(ini, section, "RetryCycle", static_cast<int>(options.RetryCycle));
  ok &= WriteSwitch(ini, section, "ExitMsg", options.ExitMsg);
  ok &= WriteInt(ini, section, "AlimiWinTimeout", options.AlimiWinTimeout);
  ok &= WriteSwitch(ini, section, "UseAlimi", options.UseAlimi);
  return ok;
}

// Fills only Alimi keys that read as empty and keeps every set value, so it can run on each start.
// UserType is written though ReadAlimiOptions does not read it; write failures are ignored and the
// result is always 0.
int CDurCfg::WriteAlimiDefaults() const {
  static constexpr std::pair<std::string_view, std::string_view> kDefaults[] = {
      {"RetryCycle", "60"},     {"ExitMsg", "1"},  {"LastMsgNo", "00000000000"},
      {"AlimiWinTimeout", "3"}, {"UserType", "U"}, {"CheckMsg", "0"},
      {"UseAlimi", "1"}};
  for (const auto& [key, value] : kDefaults) {
    if (ReadProfileText(m_strSchedIniPath, "Alimi", key, "", kSchedBuffer).empty()) {
      Write(m_strSchedIniPath, "Alimi", key, value);
    }
  }
  return 0;
}

// Though const, it feeds the shared g_strAdminCodeA with the CP949 form of the code; the UTF-16
// code is returned as read, at most 63 units.
std::u16string CDurCfg::GetAdminCode() const {
  std::u16string code = ReadProfileText(m_strSchedIniPath, "SyncDB", "AdminCode", "", kSchedBuffer);
  g_strAdminCodeA.SetIfEmpty(plat::Utf16ToCp949(code));
  return code;
}

// Rebuilds the three arrays with one entry per component in kSections order, so the same index
// reaches a component's version, file name and hash.
void CDurCfg::LoadVersionIni() {
  m_arrVersion.clear();
  m_arrFileName.clear();
  m_arrHash.clear();
  const std::u16string& ini = m_strVersionIniPath;
  for (int i = 0; i < kComponentCount; ++i) {
    const std::string_view section = kSections[static_cast<size_t>(i)];
    const std::u16string defaultName = U16(kDefaultFileNames[static_cast<size_t>(i)]);
    std::u16string version = ReadProfileText(
        ini, section, "Version", i == kProgram ? U8(kDefaultProgramVersion) : "0", kVersionBuffer);
    // Example: 031205 is kept; 0312 or 041000 is replaced by the default.
    if (i == kProgram && (version.size() != 6 || version.compare(0, 2, u"03") != 0)) {
      version = kDefaultProgramVersion;
    }
    m_arrVersion.push_back(std::move(version));
    std::u16string fileName = ReadProfileText(ini, section, "FileName", U8(defaultName), kVersionBuffer);
    // The name is joined to the program folder: anything but a plain file name falls back.
    m_arrFileName.push_back(IsPlainName(fileName) ? std::move(fileName) : defaultName);
    m_arrHash.push_back(ReadProfileText(ini, section, "HashValue", "", kVersionBuffer));
  }
  // These copies are set only here; the SetByName calls and PutFileInfo leave them as they were.
  m_strRefDbFileName = m_arrFileName[kRefDb];
  m_strRefDbPath = m_strModuleDir + m_strRefDbFileName;
  m_strRefDbPathUtf8 = U8(m_strRefDbPath);
  m_strRefDbVersion = m_arrVersion[kRefDb];
  m_strRefDbHash = m_arrHash[kRefDb];
}

std::u16string CDurCfg::GetVersion(int index) const {
  return GetStringAt(m_arrVersion, index);
}

namespace {
// Changes memory only; false when the section is unknown or the array is shorter than its index,
// as before LoadVersionIni has filled it.
bool SetByName(std::vector<std::u16string>& array, std::string_view section, std::u16string_view text) {
  int index = CDurCfg::ComponentIndex(section);
  if (index < 0 || static_cast<size_t>(index) >= array.size())
    return false;
  array[static_cast<size_t>(index)] = text;
  return true;
}
}  // namespace

bool CDurCfg::SetVersionByName(std::string_view section, std::u16string_view text) {
  return SetByName(m_arrVersion, section, text);
}
bool CDurCfg::SetFileNameByName(std::string_view section, std::u16string_view text) {
  return SetByName(m_arrFileName, section, text);
}
bool CDurCfg::SetHashByName(std::string_view section, std::u16string_view text) {
  return SetByName(m_arrHash, section, text);
}

// Section, folder and name are checked first because they become path parts. Version.ini and the
// arrays change before FileInfo.ini is written, so a false result after the checks comes with
// those changes already made; the write results themselves are ignored.
bool CDurCfg::PutFileInfo(const SFileInfo& info, std::string_view section, std::u16string_view versionFolder,
                          std::u16string_view fileName) {
  if (ComponentIndex(section) < 0 || !IsPlainName(versionFolder) || !IsPlainName(fileName)) {
    g_durLogger.Log("CDurCfg::PutFileInfo() refused: " + std::string(section) + " " + U8(versionFolder) +
                        " " + U8(fileName),
                    nullptr, LOG_ERROR);
    return false;
  }
  g_durLogger.Log("CDurCfg::PutFileInfo() start", nullptr, LOG_DEBUG);
  g_durLogger.Log("Version : " + U8(info.Version), nullptr, LOG_DEBUG);

  WriteWide(m_strVersionIniPath, section, "FileName", fileName);
  WriteWide(m_strVersionIniPath, section, "HashValue", info.HashValue);
  WriteWide(m_strVersionIniPath, section, "Version", info.Version);
  SetVersionByName(section, info.Version);
  SetFileNameByName(section, fileName);
  SetHashByName(section, info.HashValue);

  const std::u16string path =
      m_strDownloadDir + U16(section) + u"/" + std::u16string(versionFolder) + u"/FileInfo.ini";
  const std::string pathUtf8 = U8(path);
  // Only the file is created; when the version folder does not exist, open fails and the method
  // returns false.
  if (!plat::FileExists(pathUtf8)) {
    int fd = ::open(pathUtf8.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
      return false;
    if (::close(fd) != 0)
      return false;
  }
  WriteWide(path, "General", "Dir", info.Dir);
  WriteWide(path, "General", "FileName", info.FileName);
  WriteWide(path, "General", "Version", info.Version);
  WriteWide(path, "General", "HashValue", info.HashValue);
  WriteWide(path, "General", "FileSize", info.FileSize);

  g_durLogger.Log("CDurCfg::PutFileInfo() end", nullptr, LOG_DEBUG);
  return true;
}

// Readers copy the shared pointer under the lock and then use the snapshot without it, so a later
// Publish cannot change what they hold.
std::shared_ptr<const CDurCfg> CDurCfgHolder::Get() const {
  {
    std::lock_guard lock(m_publishMutex);
    if (m_current)
      return m_current;
  }
  // Before the first publish (also while other globals are still being constructed): empty settings.
  static const std::shared_ptr<const CDurCfg> empty = std::make_shared<const CDurCfg>();
  return empty;
}

void CDurCfgHolder::Publish(CDurCfg cfg) {
  // The new snapshot is allocated before the lock is taken, so Get waits only for the pointer
  // swap.
  auto next = std::make_shared<const CDurCfg>(std::move(cfg));
  std::shared_ptr<const CDurCfg> previous;
  std::lock_guard lock(m_publishMutex);
  previous = std::exchange(m_current, std::move(next));
  // `previous` is released after the lock (declared before it).
}

// Each writer holds m_writeMutex from copying the snapshot to publishing it, so two writers cannot
// start from the same copy and lose one change. A failed Initialize leaves the published snapshot
// as it was.
bool CDurCfgHolder::Initialize() {
  std::lock_guard lock(m_writeMutex);
  CDurCfg next;
  if (!next.Initialize())
    return false;
  Publish(std::move(next));
  return true;
}

void CDurCfgHolder::LoadIni() {
  std::lock_guard lock(m_writeMutex);
  // Only tarvenix.ini is re-read; Sched.ini and Version.ini values carry over from the current
  // snapshot.
  CDurCfg next = *Get();
  next.LoadIni();
  Publish(std::move(next));
}

bool CDurCfgHolder::Update(const std::function<bool(CDurCfg&)>& change) {
  std::lock_guard lock(m_writeMutex);
  CDurCfg next = *Get();
  // When change returns false nothing is published and the edited copy is dropped.
  if (!change(next))
    return false;
  Publish(std::move(next));
  return true;
}

bool CDurCfgHolder::PutFileInfo(const SFileInfo& info, std::string_view section,
                                std::u16string_view versionFolder, std::u16string_view fileName) {
  std::lock_guard lock(m_writeMutex);
  CDurCfg next = *Get();
  // Published even when ok is false, since a failure after the argument checks comes after the
  // copy's Version.ini values have changed.
  bool ok = next.PutFileInfo(info, section, versionFolder, fileName);
  Publish(std::move(next));
  return ok;
}

}  // namespace core
