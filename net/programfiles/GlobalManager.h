#pragma once
// The program's folders and the file passes of the self-update. The start owns one instance and hands it
// to what changes the program's files: the self-update, the companion update and the upgrade of a user's
// folder from an installation's copy. Its folders, taken at the start from the program folder: the
// program folder, backup/, backup/download/ and backup/unzip/, and the running executable's path.
// The file passes keep a whole file under every name of the program at every moment: the new files
// are written beside their names first, the current ones get a second name in the backup folder, and
// only then does each new file take its name, in one rename. Each ends with a named outcome (FilePass);
// a failed step leaves the system's error number in the log and in errno.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/Clock.h"

namespace core {
class CDurLogger;
}

namespace net {

class StagedFile;

// How a file pass ended.
enum class FilePass {
  kDone,
  kNoFolder,    // a folder it needs is not given: nothing was done
  kStepFailed,  // a step failed: the system's error number is in the log and in errno
};
// The outcome in words, for a log line or a reason given to the user.
std::string_view FilePassText(FilePass outcome);

// How one version text stands to another.
enum class VersionOrder {
  kNewer,
  kSame,
  kOlder,
};

class CGlobalManager {
 public:
  explicit CGlobalManager(plat::Clock& clock = plat::SystemClock());

  // Fills the folders from the program folder and creates backup/, backup/download/ and
  // backup/unzip/ (results not checked). False only when there is no program folder.
  bool Initialize();
  // Failures of the file passes are logged here once set.
  void SetLogger(core::CDurLogger* logger) { m_pLogger = logger; }
  void SetClock(plat::Clock& clock) { m_pClock = &clock; }

  const std::filesystem::path& GetModuleDir() const { return m_moduleDir; }
  const std::filesystem::path& GetDownloadDir() const { return m_downloadDir; }
  const std::filesystem::path& GetBackupDir() const { return m_backupDir; }
  const std::filesystem::path& GetUnzipDir() const { return m_unzipDir; }
  const std::filesystem::path& GetExeFilePath() const { return m_exePath; }

  // The version text ("a, b, c, d") of a file's version note; false with `out` empty when there is none.
  static bool GetFileVersion(std::string& out, const std::string& path);
  // Compares "a, b, c, d" texts piece by piece as numbers: how `a` stands to `b`. None when a text or the
  // separator is empty or the piece counts differ.
  static std::optional<VersionOrder> DoCompareFileVersion(const std::string& a, const std::string& b,
                                                          const std::string& separator);

  // Local time now as "%Y-%m-%d_%H-%M-%S".
  std::string TimeStamp() const;
  // Moves `folder`/`name` to `folder`/"<stamp>.<name>" (TimeStamp), replacing; a failure is ignored.
  void RenameWithTimestamp(const std::filesystem::path& folder, const std::string& name) const;

  // The name a current file keeps in the backup folder during the pass of `stamp`:
  // "Tarvenix.<stamp>_<name>".
  static std::string BackupName(const std::string& stamp, const std::string& name);

  // Copies each listed name's new file from its staged file (`staged`, in the list's order) beside the
  // name as "<name>.tvxnew", executable and flushed; the program's names are not touched. A failure
  // removes the copies made.
  FilePass CopyNewModuleFiles(const std::vector<std::string>& names, const std::vector<StagedFile>& staged,
                              const std::filesystem::path& moduleDir);
  // Removes the new files of the listed names that have not taken their names.
  void RemoveNewModuleFiles(const std::vector<std::string>& names, const std::filesystem::path& moduleDir);
  // Gives each listed name's current file a second name in `backupDir` (BackupName; a copy where no
  // link can be made); the file stays where it is. A name without a current file has none. A failure
  // removes the second names made.
  FilePass KeepCurrentModuleFiles(const std::filesystem::path& moduleDir,
                                  const std::vector<std::string>& names,
                                  const std::filesystem::path& backupDir, const std::string& stamp);
  // Each listed name whose new file is still beside it takes that file, replacing the current one in
  // one step.
  FilePass ReplaceModuleFiles(const std::vector<std::string>& names, const std::filesystem::path& moduleDir);
  // Puts every listed name back as it was before the pass of `stamp`: the file kept in `backupDir`
  // takes the name again (up to 10 tries), a name that had no file goes, and the new files that have
  // not taken their names go too.
  FilePass RecoveryModuleFiles(const std::vector<std::string>& names, const std::filesystem::path& moduleDir,
                               const std::filesystem::path& backupDir, const std::string& stamp);

 private:
  void LogError(const std::string& text, int code) const;

  plat::Clock* m_pClock;
  core::CDurLogger* m_pLogger = nullptr;
  std::filesystem::path m_moduleDir;
  std::filesystem::path m_downloadDir;
  std::filesystem::path m_backupDir;
  std::filesystem::path m_unzipDir;
  std::filesystem::path m_exePath;
};

// The pieces of `text` between separators, the last included (a trailing separator gives an empty
// last piece). False when either text is empty.
bool SplitString(const std::string& separator, const std::string& text, std::vector<std::string>& out);

// A folder as the text that the updates' paths are made of by appending a name: ending with "/".
std::string FolderText(const std::filesystem::path& folder);

// Appends the text that tells the user to update by hand.
void GetNoPermissionText(std::string& text);

}  // namespace net
