#pragma once
// The companion service's update, the last step of the start-up: when the component sync left a
// package of the service ("OrbalithExtract.ini" naming "orbalith" in the unzip folder), the running
// service is stopped (SIGTERM, a bounded wait, SIGKILL), its executable replaced (the old one kept in
// the backup folder), the list retired, and the service started again when it ran before.
//
// The service is found by exact executable path inside the program folder, among the user's own
// processes; a process merely named alike is left alone. The executable is installed only with a
// valid publisher signature; a failed copy leaves the old executable, and a service that was running
// is started again either way. A service that does not start again is logged and the user told.
#include <string>

#include "net/updates/UpdateHost.h"

namespace net {

class CGlobalManager;

// How long the service has to end after SIGTERM.
inline constexpr int kCompanionStopWaitMs = 10000;

// Always 0. In the folders of `files`, with its file passes.
int UpdateOrbalith(UpdateHost& host, CGlobalManager& files, int stopWaitMs = kCompanionStopWaitMs);
// The process id of the running executable `name` of the program folder of `files`, or -1.
int FindProcessByName(const CGlobalManager& files, const std::string& name);

}  // namespace net
