#pragma once
// Processes: started by absolute path with an argument vector (never through a shell), found by their
// exact executable path among the user's own processes, and stopped with SIGTERM, a bounded wait and,
// when that is not enough, SIGKILL.
#include <sys/types.h>

#include <string>
#include <vector>

namespace plat {

// Keeps the environment this process was given, for the programs it starts: called first thing in a
// program's main, before the program sets variables for itself (its windowing platform, say). Until it
// is called, they get the environment as it is when they are started.
void KeepGivenEnvironment();

// Starts `path` with `args` (argv[1] on) in a session of its own, standard input, output and error on
// /dev/null and no other descriptor: nothing this process holds (a launcher's pipe it was started
// with, a socket or file opened without close-on-exec) reaches the program. It starts as it would from
// the desktop: every signal at its default disposition, none held (an ignored SIGPIPE that this process
// got from a bus activation stays here), with the environment KeepGivenEnvironment kept. The process
// id, or -1 when it could not be started (the file is missing or not executable).
pid_t StartProcess(const std::string& path, const std::vector<std::string>& args);

// The lowest process id of this user whose executable is exactly `folder`/`name` (symbolic links in
// `folder` resolved), or -1. A process merely named alike, elsewhere or another user's never counts.
pid_t FindProcess(const std::string& folder, const std::string& name);

// Sends SIGTERM, waits at most `termWaitMs` for the process to end, then sends SIGKILL and waits at
// most `killWaitMs`. True when the process has ended (also when it was gone already).
bool StopProcess(pid_t pid, int termWaitMs, int killWaitMs = 5000);

}  // namespace plat
