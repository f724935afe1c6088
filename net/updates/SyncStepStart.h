#pragma once
// Starting one component sync step, the same for every requester (the main frame's sync run, the
// sync-history window's manual run and the result windows' update check): the start record from the
// current settings, the version to ask with (a missing component file asks for the whole package), the
// institution-code rule, and the worker's prepare, resume and connect. What a requester does with a
// step that failed or started (its records, time-outs and retries) stays the requester's.
//
// The functions run on the requester's thread; the settings they change are published for all.
#include <chrono>
#include <string>

#include "net/updates/DbThread.h"
#include "platform/threads/UiPost.h"

namespace net {

// A component file of this size or smaller counts as missing.
inline constexpr long long kMinComponentBytes = 100;

// The version that asks the server for the component's whole package: "030000" for the program,
// "0" for the others.
std::u16string WholePackageVersion(int index);

// The version a step of component `index` asks with: the settings' version, which is first replaced in
// the settings by WholePackageVersion when the component's file (the help topics' "index.htm") is
// missing, no regular file or no larger than kMinComponentBytes. Empty for an index that names no
// component.
std::u16string VersionToSync(int index);

// The start record of a step for component `index`: the settings read again, the server (or the
// broker in broker mode), the institution code, the download folder, the component's key and
// VersionToSync. The completion goes to `owner` with `callback`.
SStartDll MakeSyncStepStart(int index, plat::CompletionFn callback, plat::MessageTarget* owner);

// A step needs an institution code of 8 characters (else core::rc::kBadAdminCode).
bool HasInstitutionCode(const SStartDll& start);

// Starts the step on `worker`, made and not yet resumed: Prepare with `start`, the requester's tag
// ("" the main frame, "STDDLG" the sync-history window, "STDPOP" the result windows), Resume and
// Connect within `connectTimeout`. 0 when connected: the caller then takes what it needs of the
// worker's record and asks for the version (AskComponentVersion). core::rc::kThreadResumeFailed when the
// worker does not run, else the connect's code (core::rc::kConnectFailed).
int StartSyncStep(CDbThread& worker, const SStartDll& start, const std::string& requester,
                  const std::string& reason, std::chrono::milliseconds connectTimeout);

// Asks the connected worker for the component's version; the step goes on from there.
void AskComponentVersion(CDbThread& worker, int index);

}  // namespace net
