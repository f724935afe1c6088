#pragma once
// The notice archive "Alimi.Hist" of the log folder: every accepted notice, oldest first, in the
// byte form of AlimiData.h. It grows by one record per notice and is never pruned. The start-up reads
// it to show the newest notice again; the notice fetch appends to it.
#include <string>

#include "net/notices/AlimiData.h"

namespace net {

// The archive's path (UTF-8) from the current settings' log folder.
std::string AlimiHistPath();

// Reads the archive at `path` into `list`, cursor on the first record. 0: `list` holds the sound
// records (none for a missing file; an empty or damaged archive is logged and read as far as it is
// sound). -3: the file exists but cannot be read (logged); `list` is unchanged.
int LoadAlimiHist(const std::string& path, CAlimiList& list);

// Appends `notice` to the archive at `path` in one read-modify-write that holds the folder's lock
// shared by every process (bounded wait) and replaces the file atomically; a missing archive is
// created owner-only. 0: `list` holds the archive's records with `notice` last, the cursor on it.
// -3 (logged): the archive could not be read, may not be replaced (a file the user may not write) or
// could not be written; the file is as it was and `list` does not hold `notice`.
int AppendAlimiHist(const std::string& path, const CAlimiData& notice, CAlimiList& list);

}  // namespace net
