#pragma once
// The program's self-update: a program package that the component sync unpacked and listed in
// "ComExtract.ini" is put in place when the main frame is created. Each new file is copied beside its
// name, each current file gets a second name in the backup folder ("Tarvenix.<stamp>_<name>"), the
// journal is written (backup/ProgramUpdate.ini), then each new file takes its name with one rename,
// the package is recorded, the list retired and the journal removed; the new program is started with
// "/AutoUpdate" (unless this one was started for automation). So every name of the program holds a
// whole file at every moment, and a start that finds the journal (the update was killed, or the power
// went, between the first rename and the last) finishes what it lists. A failed step before the
// journal changes nothing; a failed rename puts every name back from the backup folder. The program
// files change under the lock that an installation's upgrade of them takes too (InstalledCopy.h).
//
// Only the program's own file names are installed, each only with a valid publisher signature, and
// never an older program than the running one. A successor that does not start is a failure that is
// logged and shown; this program then keeps running.
#include <atomic>
#include <string>

#include "net/updates/UpdateHost.h"

namespace net {

class CGlobalManager;

// Set by the start-up when the program was started for automation ("Embedding", "Automation").
extern std::atomic<bool> g_bStartedForAutomation;

// Finishes an update that its journal shows was stopped, or applies a ready list, in the folders of
// `files` and with its file passes. -1 when the successor was started and this program must close, else 0.
int UpdateTarvenix(UpdateHost& host, CGlobalManager& files);
int DoMultiUpdateTarvenix(UpdateHost& host, CGlobalManager& files, const std::string& listPath,
                          const std::string& exeName);
// 1 when the new executable may be installed: it exists, has a version, and is not older than the
// one at `currentPath`. An executable without a version is deleted.
int CheckNewProgramVersion(const std::string& newPath, const std::string& currentPath);

}  // namespace net
