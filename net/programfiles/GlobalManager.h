#pragma once
// The program's folders and the file passes of the self-update. One instance per process
// (_GetGlobalManager); paths are UTF-8 and folders end with "/":
//   program folder, backup/download/, backup/, backup/unzip/, and the running executable's path and
//   version, taken at the start, before anything can move the file.
// The file passes keep a whole file under every name of the program at every moment: the new files
// are written beside their names first, the current ones get a second name in the backup folder, and
// only then does each new file take its name, in one rename. They return 1 for success, -2 for a failed
// step (the system's error number in the log and in errno) and -1 when a required folder is empty;
// callers treat any negative result as failure.
#include <optional>
#include <string>
#include <vector>

#include "platform/files/VersionNote.h"
#include "platform/time/Clock.h"

namespace core {
class CDurLogger;
}

namespace net {

class StagedFile;

class CGlobalManager {
 public:
  explicit CGlobalManager(plat::Clock& clock = plat::SystemClock());

  // Fills the folders from the program folder and creates backup/, backup/download/ and
  // backup/unzip/ (results not checked); reads the running program's version. False only when there is
  // no program folder.
  bool Initialize();
  // Failures of the file passes are logged here once set.
  void SetLogger(core::CDurLogger* logger) { m_pLogger = logger; }
  void SetClock(plat::Clock& clock) { m_pClock = &clock; }

  std::string GetModuleDir() const { return m_strModuleDir; }
  std::string GetDownloadDir() const { return m_strDownloadDir; }
  std::string GetBackupDir() const { return m_strBackupDir; }
  std::string GetUnzipDir() const { return m_strUnzipDir; }
  std::string GetExeFilePath() const { return m_strExePath; }
  // The version note of the running program, as its file carried it at the start (a self-update may
  // have replaced the file since); none when it has none.
  const std::optional<plat::VersionNote>& GetExeFileVersion() const { return m_exeVersion; }

  // The version text ("a, b, c, d") of a file's version note; false with `out` empty when there is none.
  static bool GetFileVersion(std::string& out, const std::string& path);
  // Compares "a, b, c, d" texts piece by piece as numbers: `result` 1 when `a` is newer, 2 equal, 3
  // older. False (result 2) when a text or the separator is empty or the piece counts differ.
  static bool DoCompareFileVersion(const std::string& a, const std::string& b, const std::string& separator,
                                   int& result);

  // Local time now as "%Y-%m-%d_%H-%M-%S".
  std::string TimeStamp() const;

  // The name a current file keeps in the backup folder during the pass of `stamp`:
  // "Tarvenix.<stamp>_<name>".
  static std::string BackupName(const std::string& stamp, const std::string& name);

  // Copies each listed name's new file from its staged file (`staged`, in the list's order) beside the
  // name as "<name>.tvxnew", executable and flushed; the program's names are not touched. A failure
  // removes the copies made.
  int CopyNewModuleFiles(const std::vector<std::string>& names, const std::vector<StagedFile>& staged,
                         const std::string& moduleDir);
  // Removes the new files of the listed names that have not taken their names.
  void RemoveNewModuleFiles(const std::vector<std::string>& names, const std::string& moduleDir);
  // Gives each listed name's current file a second name in `backupDir` (BackupName; a copy where no
  // link can be made); the file stays where it is. A name without a current file has none. A failure
  // removes the second names made.
  int KeepCurrentModuleFiles(const std::string& moduleDir, const std::vector<std::string>& names,
                             const std::string& backupDir, const std::string& stamp);
  // Each listed name whose new file is still beside it takes that file, replacing the current one in
  // one step.
  int ReplaceModuleFiles(const std::vector<std::string>& names, const std::string& moduleDir);
  // Puts every listed name back as it was before the pass of `stamp`: the file kept in `backupDir`
  // takes the name again (up to 10 tries), a name that had no file goes, and the new files that have
  // not taken their names go too.
  int RecoveryModuleFiles(const std::vector<std::string>& names, const std::string& moduleDir,
                          const std::string& backupDir, const std::string& stamp);

 private:
  void LogError(const std::string& text, int code) const;

  plat::Clock* m_pClock;
  core::CDurLogger* m_pLogger = nullptr;
  std::string m_strModuleDir;
  std::string m_strDownloadDir;
  std::string m_strBackupDir;
  std::string m_strUnzipDir;
  std::string m_strExePath;
  std::optional<plat::VersionNote> m_exeVersion;
};

CGlobalManager& _GetGlobalManager();

// The pieces of `text` between separators, the last included (a trailing separator gives an empty
// last piece). False when either text is empty.
bool SplitString(const std::string& separator, const std::string& text, std::vector<std::string>& out);

// Moves folder + name to folder + "<stamp>." + name, replacing; a failure is ignored.
void RenameWithTimestamp(const std::string& folder, const std::string& name);
// Appends the text that tells the user to update by hand.
void GetNoPermissionText(std::string& text);

}  // namespace net
