#pragma once
// Child processes for the process and update tests: the test helper program (tvx-testhelper, its
// path in TVX_TEST_HELPER when the test links tvx_testhelper_path), started so that the test knows
// when its signal handling is set up.
#include <sys/types.h>

#include <string>
#include <vector>

namespace tvxtest {

// Starts `path` with `args` as a child of the test and waits (bounded) for its "ready" line; the
// process id, or -1.
pid_t SpawnReady(const std::string& path, const std::vector<std::string>& args = {});
// Waits for a child to end; its wait status.
int Reap(pid_t pid);
// Whether the process exists and has not ended (a child that ended but was not reaped has).
bool IsRunning(pid_t pid);
// A copy of the file at `from` made at `to` (parents created), executable.
void CopyExecutable(const std::string& from, const std::string& to);
// The running processes below `parent` (its children, theirs, ...) whose command line holds `part`.
std::vector<pid_t> DescendantsWith(pid_t parent, const std::string& part);
// The numbers of the file descriptors the process holds open, in order (empty when it is gone).
std::vector<int> OpenDescriptors(pid_t pid);
// A signal set of the process as the kernel shows it ("SigIgn", "SigBlk", "SigCgt": bit n-1 for
// signal n); 0 when it is gone.
unsigned long long SignalSet(pid_t pid, const std::string& which);
// The environment the process was started with, one "NAME=value" each (empty when it is gone).
std::vector<std::string> EnvironmentOf(pid_t pid);

}  // namespace tvxtest
