#pragma once
// The settings store: every path the program uses and every user setting, read from and written to
// the INI files of the program folder ("tarvenix.ini", "Sched.ini", "Version.ini" and one
// "FileInfo.ini" per downloaded package). The diagnosis program reads the same files, so section
// names, key names and value formats are fixed.
//
// CDurCfg is a plain value: Initialize fills it, the Save... members write it. The process-wide
// settings live in g_cfgDur, which publishes one immutable CDurCfg at a time: a reload builds a new
// object aside and swaps it in, so a reader on another thread always sees one whole snapshot.
//   auto cfg = g_cfgDur.Get();        // one consistent snapshot for several reads
//   g_cfgDur->m_nTimeOut              // a single read (the snapshot lives for the expression)
// To change settings, copy the snapshot, edit the copy, save it and Publish it.
//
// Wide members are UTF-16, narrow members UTF-8 (the INI files themselves are CP949). Folder paths end
// with "/".
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/DurCfgHolder.h"
#include "core/settings/SettingKey.h"
#include "core/settings/SharedText.h"

namespace core {

// Retransmission options, Sched.ini [SendDur].
struct SendOptions {
  bool Login = false;       // send the stored checks at once when the institution code is set
  uint32_t RetryCycle = 0;  // minutes between retransmission runs
  bool User = false;        // the claim software may ask for a retransmission
  bool ExitMsg = false;     // show a message when a retransmission run ends or cannot start
};

// Notifier options, Sched.ini [Alimi].
struct AlimiOptions {
  uint32_t RetryCycle = 0;  // minutes between notice fetches
  bool ExitMsg = false;
  std::u16string LastMsgNo;  // number of the last notice received
  int AlimiWinTimeout = 0;   // minutes the notifier window stays
  int CheckMsg = 0;          // 1 when the last notice was clicked
  bool UseAlimi = false;     // notifier on
};

// What PutFileInfo recorded of a finished package.
enum class FileInfoRecorded {
  kNothing,        // refused, or Version.ini could not be written: the component's record is as it was
  kComponentOnly,  // Version.ini holds the package; its "FileInfo.ini" could not be written
  kAll             // Version.ini and "FileInfo.ini"
};

// One finished download package, as recorded in its "FileInfo.ini".
struct SFileInfo {
  std::u16string Dir;
  std::u16string FileName;
  std::u16string Version;
  std::u16string HashValue;
  std::u16string FileSize;
};

class CDurCfg {
 public:
  // The synchronised components, in the index order of m_arrVersion, m_arrFileName and m_arrHash.
  enum Component {
    kRefDb = 0,     // [DURMASTERDB] reference database
    kProgram = 1,   // [TARVENIX] this program
    kHelp = 2,      // [HELP] help topics folder
    kCert = 3,      // [CERT] server certificate
    kOrbalith = 4,  // [ORBALITH] companion service program
    kMediDb = 5,    // [MEDIDB] drug database
    kComponentCount = 6
  };
  // Version.ini section of a component ("" for an index outside 0..5).
  static std::string_view ComponentSection(int index);
  // Default file name of a component ("" for an index outside 0..5).
  static std::string_view DefaultFileName(int index);
  // Index of an exact (case-sensitive) section name, or -1.
  static int ComponentIndex(std::string_view section);
  // The program's version when Version.ini records none (or no "03....." one): lower than any release,
  // so the server offers the whole program package.
  static constexpr std::u16string_view kDefaultProgramVersion = u"030000";
  // Whether Version.ini's text is a version of the program ("03" and four more characters); any other
  // text counts as none.
  static bool IsProgramVersion(std::u16string_view version);

  CDurCfg() = default;

  // Builds every path from the program folder and loads the three files. False when the program
  // folder cannot be determined or created.
  bool Initialize();
  // Creates the backup, log (owner-only), unzip and download folders when missing; false (logged) when
  // any of them is not there afterwards.
  bool CreateFolders() const;

  void LoadIni();
  // The values LoadIni gives for a "tarvenix.ini" that holds none of its keys.
  void LoadIniDefaults();
  // Writes the [Server], [Option], [Log], [Broker] and [Com] keys the program owns; true when every
  // write succeeded.
  bool SaveIni() const;
  bool SaveCertOptions(bool use, std::u16string_view certPath, std::u16string_view keyPath,
                       std::string_view password) const;

  void LoadSched();
  bool SaveSched() const;
  void ReadSendOptions(std::string_view section, SendOptions& options) const;
  bool WriteSendOptions(std::string_view section, const SendOptions& options) const;
  void ReadAlimiOptions(std::string_view section, AlimiOptions& options) const;
  bool WriteAlimiOptions(std::string_view section, const AlimiOptions& options) const;
  // Fills in the [Alimi] keys of Sched.ini that have no value yet: 0, or -1 (logged) when a write failed.
  int WriteAlimiDefaults() const;

  // The range of the number key [section] key as the key table declares it; none for a key without a
  // range.
  static std::optional<SettingRange> KeyRange(std::string_view section, std::string_view key);
  // The text that the file of `key` holds for it (cut to the file's read buffer; empty when missing),
  // whatever its member makes of it.
  std::u16string FileText(const SettingKey& key) const;

  // Sched.ini [SyncDB] AdminCode, read afresh (the institution code kept across runs). Reads only: the
  // message headers take it by AdoptSavedAdminCode where the program asks for that.
  std::u16string GetAdminCode() const;

  // --- the components' versions, file names and hashes (Version.ini; ComponentVersions.cpp)
  void LoadVersionIni();
  std::u16string GetVersion(int index) const;
  bool SetVersionByName(std::string_view section, std::u16string_view text);
  bool SetFileNameByName(std::string_view section, std::u16string_view text);
  bool SetHashByName(std::string_view section, std::u16string_view text);
  // Records a finished package in Version.ini, then (once that is written) in the arrays and in
  // download folder + section + "/" + versionFolder + "/FileInfo.ini" (the folder must exist), and says
  // how far it got; a failed write is logged. A failed Version.ini leaves the arrays unchanged. Refuses
  // (writes nothing) an unknown section or a version folder or file name that is not one plain path
  // component.
  FileInfoRecorded PutFileInfo(const SFileInfo& info, std::string_view section,
                               std::u16string_view versionFolder, std::u16string_view fileName);

  // True when messages are protected (certificate login, signing, enveloping), that is without broker.
  bool IsCrypt() const { return !m_bBroker; }

  std::u16string m_strModuleDir;
  std::string m_strModuleDirA;
  std::u16string m_strBackupDir;
  std::u16string m_strLogDir;
  std::u16string m_strUnzipDir;
  std::u16string m_strDownloadDir;
  std::u16string m_strIniPath;
  std::u16string m_strSchedIniPath;
  std::u16string m_strVersionIniPath;
  std::u16string m_strRefDbPath;
  std::string m_strRefDbPathUtf8;
  std::u16string m_strLocalDbPath;
  std::string m_strLocalDbPathUtf8;
  std::u16string m_strCertFilePath;
  std::u16string m_strHelpPath;  // the help topics folder, ending with "/"
  std::u16string m_strRefDbFileName;
  std::u16string m_strHost1;
  int m_nPort1 = 0;
  std::u16string m_strHost2;
  int m_nPort2 = 0;
  std::u16string m_strBroHost1;
  int m_nBroPort1 = 0;
  // [Server] MediInfoURL: the drug-information site's https base address; the drug page's fixed path
  // and the drug code are added to it. Read only (a deployment value).
  std::u16string m_strMediInfoUrl;
  // [Server] PortalURL: the service portal's http/https base address, ending in "/"; the tray's portal
  // pages add their fixed path and menu id to it. Read only (a deployment value).
  std::u16string m_strPortalUrl;
  int m_nCertTime = 0;
  bool m_bBroker = false;
  std::u16string m_strComVersion;  // build date, yyyymmdd
  std::u16string m_strRefDbVersion;
  std::u16string m_strRefDbHash;
  uint32_t m_nTimeOutConnect = 0;  // ms
  uint32_t m_nTimeOut = 0;         // ms
  // [Server] MaxBodyLength: the longest reply body a worker reads (bytes); a longer announced length
  // ends the exchange as a protocol error before anything is allocated. Read only: the settings
  // window does not edit it, so saving leaves the key as the administrator wrote it.
  uint32_t m_nMaxBodyLength = 16u << 20;
  bool m_bLog = false;
  SendOptions m_sendDur;
  AlimiOptions m_alimi;
  bool m_bSyncUser = false;
  int m_nSyncDBClock = 0;
  std::vector<std::u16string> m_arrVersion;
  std::vector<std::u16string> m_arrHash;
  std::vector<std::u16string> m_arrFileName;
  std::u16string m_strSyncHistPath;
  std::u16string m_strResendHistPath;
  std::string m_strCertFilePathA;
  bool m_bStartCert = false;
  bool m_bWindowsStartRun = false;
  bool m_bStandardResultWindow = false;
  bool m_bDurSetting = false;
  bool m_bDebug = false;
  bool m_bDeveloper = false;
  int32_t m_bUseCertAutoLogin = 0;  // 0 or 1
  std::string m_strComCertPath;
  std::string m_strComKeyPath;
  std::string m_strComKeyPW;  // encrypted, Base64 text
  std::u16string m_strUserMenuSetting;
  int32_t m_bLedOnOff = 0;  // 0 or 1
  int32_t m_bOldVio = 0;    // 0 or 1
  // [Option] SupportTel: the help desk's telephone number that the result windows show after the label
  // "고객지원센터 : " (neither shows while it is empty, as shipped). Read only (a deployment value).
  std::u16string m_strSupportTel;
};

// The build version "yyyymmdd" from a compiler build date "Mmm dd yyyy" (day possibly blank-padded);
// empty when the text is not such a date.
std::u16string ComVersionFromBuildDate(std::string_view buildDate);

// The program folder without a trailing separator (empty when it cannot be determined).
std::string GetModuleDirectoryA();
std::u16string GetModuleDirectory();

// [section] key of the INI file at `path` (`def` when missing), cut to what a read buffer of `bufferSize`
// UTF-16 units holds (one unit for the terminator), never between a surrogate pair.
std::u16string ReadProfileText(const std::u16string& path, std::string_view section, std::string_view key,
                               std::string_view def, size_t bufferSize);

// The institution code of the message headers (narrow, 8 characters once set).
//
// Its text forms: Sched.ini keeps it in CP949 as every INI file; GetAdminCode gives it as UTF-16, the
// form of the tray's menu and windows and of the settings window; it is CP949 again where it enters the
// wire: in g_strAdminCodeA (the message headers) and in the fields of a request. It never travels as
// UTF-8.
extern CSharedTextA g_strAdminCodeA;

// Gives the message headers `saved` (Sched.ini's institution code, as GetAdminCode read it) while they
// have none: the code of an earlier run, or one written to Sched.ini since. Called where the program
// reads the settings files afresh (the start, each component sync step, the settings window) and where
// the tray reads the code for its menu. True when the headers took it.
bool AdoptSavedAdminCode(std::u16string_view saved);

}  // namespace core
