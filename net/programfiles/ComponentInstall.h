#pragma once
// Putting downloaded files in place. Every replacement is atomic: the new file is copied next to the
// target under a temporary name, flushed, and renamed over the target, so the target is at every
// moment either the old file or the new one, never a part of either; the old file is kept as the
// backup. A process that has the old file open (a running check on the reference database) keeps
// reading the old file until it closes it.
//
// What may be installed at all is decided before: every package is checked by the publisher's signature
// of its manifest (SignedPackage.h), and the executable components once more at the next start
// (PendingUpdate.h).
#include <string>
#include <vector>

#include "net/programfiles/ProgramFiles.h"
#include "platform/install/ProgramNames.h"

namespace net {

class StagedFile;

// A detached signature beside the file it signs: "<name>.p7s".
inline constexpr const char* kSignatureSuffix = ".p7s";
// The program's executable and the companion service's (names of the program folder).
inline constexpr const char* kProgramExecutable = plat::installed::kResidentProgram;
inline constexpr const char* kCompanionExecutable = "orbalith";
// The journal of a self-update between its first and last rename, in the backup folder.
inline constexpr const char* kUpdateJournalFile = "ProgramUpdate.ini";
// A new file is written beside the name it is to take: "<name>.tvxnew".
inline constexpr const char* kNewFileSuffix = ".tvxnew";
// One of kProgramFiles (ProgramFiles.h): everything the program's own packages may install, so the
// self-update touches no other name. The web engine module goes with the program that loads it.
bool IsProgramFile(const std::string& name);

// The permission bits a data file (a database, the server certificate, a help topic) may keep of its
// package item's: none to execute, whatever the item says.
inline constexpr unsigned kDataFileModeMask = 0666;

// Puts `source` in place of `target`, keeping the old target at `backup` (the backup is best effort).
// The new file has the source's permission bits within `modeMask`. False, with the target untouched and
// the system's message in the log, when the copy or the rename fails.
bool FileFromUnzip(const std::string& source, const std::string& target, const std::string& backup,
                   unsigned modeMask = 0777);

// The same from a file waiting in the unzip folder (StagedFile.h): the bytes it hashed, with `mode`.
bool FileFromStaged(const StagedFile& source, const std::string& target, const std::string& backup,
                    unsigned mode);

// Replaces the folder `target` by a new folder holding `files` (paths relative to `sourceFolder`, each
// with its permission bits within `modeMask`), swapping the two at once; the old folder goes to
// `backup`. False with `target` untouched on failure.
bool FolderFromUnzip(const std::string& sourceFolder, const std::vector<std::string>& files,
                     const std::string& target, const std::string& backup, unsigned modeMask = 0777);

// Keeps the file at `file` (whatever it is: a link is kept as the link) under the name `backup` too,
// replacing what was there: a second name for the same file, or where none can be made, a copy of a
// regular file. True when it is kept, or there is no file; otherwise `error` holds the system's error.
bool KeepBackup(const std::string& file, const std::string& backup, int& error);
// Flushes the folder that holds `path`, so that a rename or a new name in it lasts a power cut.
void SyncFolderOf(const std::string& path);

}  // namespace net
