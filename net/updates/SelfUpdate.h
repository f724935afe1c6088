#pragma once
// The program's self-update: a program package that the component sync unpacked and listed in
// "ComExtract.ini" is put in place when the main frame is created. The current files are renamed
// "Tarvenix.<stamp>_<name>", the new ones moved in, the renamed ones moved to the backup folder, the
// list retired, and the new program started with "/AutoUpdate" (unless this one was started for
// automation). Any failed move puts the renamed files back.
//
// Only the program's own file names are installed, each only with a valid publisher signature, and
// never an older program than the running one. A successor that does not start is a failure that is
// logged and shown; this program then keeps running.
#include <atomic>
#include <string>

#include "net/updates/UpdateHost.h"

namespace net {

// Set by the start-up when the program was started for automation ("Embedding", "Automation").
extern std::atomic<bool> g_bStartedForAutomation;

// -1 when the successor was started and this program must close, else 0.
int UpdateTarvenix(UpdateHost& host);
int DoMultiUpdateTarvenix(UpdateHost& host, const std::string& listPath, const std::string& exeName);
// 1 when the new executable may be installed: it exists, has a version, and is not older than the
// one at `currentPath`. An executable without a version is deleted.
int CheckNewProgramVersion(const std::string& newPath, const std::string& currentPath);
// Appends the text that tells the user to update by hand.
void GetNoPermissionText(std::string& text);

}  // namespace net
