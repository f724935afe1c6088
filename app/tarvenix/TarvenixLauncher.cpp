// tarvenix: what the billing software, the bus activation, the log-in start and a self-update's successor
// start. It holds SIGTERM and SIGINT from its first instruction and runs the program proper (its
// namesake beside it, net::kProgramImage) in the same process, with the same arguments and environment.
// A held signal stays pending across the exec, so that one sent while the program proper's dynamic
// loader maps and links its libraries (tens of milliseconds, before any of its code runs) no longer ends
// the process the default way: the program takes the signals over first thing in main, receives the
// held one at once and ends its start by its own path, with 0.
//
// This file is linked statically (app/tarvenix/CMakeLists.txt), so that nothing is loaded before it runs,
// and on x86-64 its entry point is tvx_entry below: the hold is its first system call, before even the C
// library's own set-up (which takes about a millisecond on a machine whose page faults are slow).
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "net/updates/ComponentInstall.h"

#if defined(__x86_64__)
// The entry point: rt_sigprocmask(SIG_BLOCK, {SIGTERM, SIGINT}, NULL, 8), then the C library's _start
// with the registers and stack the kernel gave (rdx, the exit function a dynamic loader passes, is kept).
static_assert(SYS_rt_sigprocmask == 14 && SIG_BLOCK == 0);
static_assert(((1UL << (SIGTERM - 1)) | (1UL << (SIGINT - 1))) == 0x4002);
asm(R"(
  .section .rodata
  .p2align 3
tvx_stop_signals:
  .quad 0x4002
  .text
  .globl tvx_entry
  .type tvx_entry, @function
tvx_entry:
  mov %rdx, %r12
  mov $14, %eax
  xor %edi, %edi
  lea tvx_stop_signals(%rip), %rsi
  xor %edx, %edx
  mov $8, %r10d
  syscall
  mov %r12, %rdx
  jmp _start
  .size tvx_entry, .-tvx_entry
)");
#endif

namespace {

// Elsewhere (and in the sanitizer builds, which link it dynamically) the hold comes from the
// pre-initialisers, which run before the libraries' initialisers and main.
void HoldStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

[[gnu::used, gnu::section(".preinit_array")]] void (*const g_holdStopSignals)() = HoldStopSignals;

}  // namespace

int main(int /*argc*/, char** argv) {
  // The program proper lies in this file's folder, whatever name or link this file was started by.
  char path[4096];
  const size_t image = std::strlen(net::kProgramImage);
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  const char* slash = length > 0 ? static_cast<const char*>(::memrchr(path, '/', length)) : nullptr;
  if (!slash || static_cast<size_t>(slash - path) + 1 + image >= sizeof path) {
    std::fprintf(stderr, "tarvenix: the program's own folder is unknown (/proc/self/exe)\n");
    return 1;
  }
  std::memcpy(path + (slash - path) + 1, net::kProgramImage, image + 1);
  ::execv(path, argv);
  std::fprintf(stderr, "tarvenix: %s could not be started: %s\n", path, std::strerror(errno));
  return 1;
}
