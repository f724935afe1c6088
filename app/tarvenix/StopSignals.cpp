/*
 * SIGTERM and SIGINT are blocked from a pre-initialiser. HandleStopSignals then makes the pipe,
 * installs a handler that sets a flag and writes a byte, and unblocks them last.
 */
#include "app/tarvenix/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

namespace tarvenix {
namespace {

int g_stopPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_stopRequested = 0;

// The handler does only a flag store and write(2). A failed write is ignored, and the flag still
// records the stop.
void OnStopSignal(int) {
  g_stopRequested = 1;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
}

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

void HoldStopSignals() {
  const sigset_t set = StopSignals();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

// The program's pre-initialisers run before any library's initialiser and before main.
[[gnu::used, gnu::section(".preinit_array")]] void (*const g_holdStopSignals)() = HoldStopSignals;

}  // namespace

bool HandleStopSignals() {
  if (::pipe2(g_stopPipe, O_CLOEXEC) != 0)
    return false;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  const sigset_t set = StopSignals();
  // Unblocked only after the handler is installed, so a signal held since the start reaches
  // OnStopSignal.
  return ::sigprocmask(SIG_UNBLOCK, &set, nullptr) == 0;
}

const volatile std::sig_atomic_t& StopRequested() {
  return g_stopRequested;
}

int StopPipe() {
  return g_stopPipe[0];
}

}  // namespace tarvenix
