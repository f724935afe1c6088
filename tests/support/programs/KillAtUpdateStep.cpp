#undef _FORTIFY_SOURCE  // this file defines open(), which the checked headers define inline
// libtvx-killatupdatestep.so: loaded into the real tarvenix by a test (LD_PRELOAD) with
// TVX_KILL_AFTER_STEP=N, it ends the program with SIGKILL right after the N-th step of its self-update:
// the N-th call that creates, renames, links or removes one of the files an update touches (the
// program's files and their new copies, the second names in the backup folder, the journal, the
// extraction list and its manifest, Version.ini), or that a start from an installation's copy makes
// when it lays or upgrades the user's folder (also the record of the installation, and the half-made
// folder that takes the folder's name). A program the killed one runs in its place (exec) counts
// afresh. What a kill or a power cut at that moment would
// leave is then what the program folder holds. Test machinery only: the program itself has no such
// switch, and whoever can preload a library into a program can end it anyway.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "net/programfiles/ComponentInstall.h"
#include "net/programfiles/InstalledCopy.h"
#include "net/updates/SelfUpdate.h"

namespace {

std::atomic<long> g_steps{0};

long KillAfter() {
  static const long step = [] {
    const char* text = std::getenv("TVX_KILL_AFTER_STEP");
    return text ? std::atol(text) : 0L;
  }();
  return step;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsUpdateFile(const char* path) {
  if (!path)
    return false;
  std::string_view name(path);
  if (const size_t slash = name.rfind('/'); slash != std::string_view::npos)
    name.remove_prefix(slash + 1);
  for (const char* file : net::kProgramFiles) {
    if (name == file || (StartsWith(name, file) && name.substr(std::strlen(file)) == net::kNewFileSuffix))
      return true;
  }
  return StartsWith(name, "Tarvenix.") || StartsWith(name, net::kUpdateJournalFile) ||
         StartsWith(name, net::kInstallationFile) ||
         (StartsWith(name, ".") && name.find(".new-") != name.npos) ||
         StartsWith(name, "TARVENIX.manifest") || StartsWith(name, "Version.ini") ||
         (name.size() >= 14 && name.substr(name.size() - 14) == "ComExtract.ini");
}

// After a call that did something to an update file: the kill, when it is the step asked for.
template <typename Result>
Result Step(Result result, const char* path, const char* other = nullptr) {
  if (result >= 0 && (IsUpdateFile(path) || IsUpdateFile(other)) && ++g_steps == KillAfter())
    ::raise(SIGKILL);
  return result;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int OpenMode(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, int) : 0;
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  return Step(next(from, to), from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  return Step(next(fromDir, from, toDir, to), from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return Step(next(fromDir, from, toDir, to, flags), from, to);
}

int link(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("link");
  return Step(next(from, to), from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  static const auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  return Step(next(fromDir, from, toDir, to, flags), from, to);
}

int unlink(const char* path) {
  static const auto next = Next<int (*)(const char*)>("unlink");
  return Step(next(path), path);
}

int unlinkat(int dir, const char* path, int flags) {
  static const auto next = Next<int (*)(int, const char*, int)>("unlinkat");
  return Step(next(dir, path, flags), path);
}

int open(const char* path, int flags, ...) {
  static const auto next = Next<int (*)(const char*, int, ...)>("open");
  va_list args;
  va_start(args, flags);
  const int mode = OpenMode(flags, args);
  va_end(args);
  const int fd = next(path, flags, mode);
  return (flags & O_CREAT) != 0 ? Step(fd, path) : fd;
}

// The same function under its other name, as the C library has it.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

}  // extern "C"
