// tarvenix: what the billing software, the bus activation, the log-in start and a self-update's successor
// start. It holds SIGTERM and SIGINT from its first instruction and runs the program proper (its
// namesake beside it, net::kProgramImage) in the same process, with the same arguments and environment.
// A held signal stays pending across the exec, so that one sent while the program proper's dynamic
// loader maps and links its libraries (tens of milliseconds, before any of its code runs) no longer ends
// the process the default way: the program takes the signals over first thing in main, receives the
// held one at once and ends its start by its own path, with 0.
//
// On x86-64 (TVX_LAUNCHER_BARE, app/tarvenix/CMakeLists.txt) it is a static program without the C
// library: its entry point holds the signals with its first system call, and nothing else runs before
// the exec. The C library's own set-up would cost about a millisecond on every start on a machine whose
// processor-identification instructions and page faults are slow. Elsewhere, and in the sanitizer
// builds, it is an ordinary program that holds them from the pre-initialiser of StopSignals.cpp (linked
// in for that alone), which runs before any library's initialiser and main.
#include <signal.h>
#include <sys/syscall.h>

#include "net/updates/ComponentInstall.h"

namespace {

// The program proper's name, with the terminating NUL.
constexpr const char* kImage = net::kProgramImage;
constexpr long kPathMax = 4096;
constexpr int kStartFailed = 1;

}  // namespace

#if defined(TVX_LAUNCHER_BARE)

static_assert(SYS_rt_sigprocmask == 14 && SIG_BLOCK == 0);
static_assert(((1UL << (SIGTERM - 1)) | (1UL << (SIGINT - 1))) == 0x4002);

// The entry point: rt_sigprocmask(SIG_BLOCK, {SIGTERM, SIGINT}, NULL, 8), then tvx_launch with the stack
// the kernel gave (argc, the arguments, NULL, the environment, NULL), aligned for a call.
asm(R"(
  .section .rodata
  .p2align 3
tvx_stop_signals:
  .quad 0x4002
  .text
  .globl _start
  .type _start, @function
_start:
  mov $14, %eax
  xor %edi, %edi
  lea tvx_stop_signals(%rip), %rsi
  xor %edx, %edx
  mov $8, %r10d
  syscall
  mov %rsp, %rdi
  and $-16, %rsp
  call tvx_launch
  hlt
  .size _start, .-_start
)");

namespace {

long Syscall3(long number, long a, long b, long c) {
  long result;
  asm volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
  return result;
}

// Copies `text` (NUL-terminated) to `out`, returning the end; volatile, so that the compiler makes no
// call to a memcpy that this program does not have.
volatile char* Append(volatile char* out, const char* text) {
  while (*text)
    *out++ = *text++;
  return out;
}

[[noreturn]] void Fail(const char* what, const char* path, long error) {
  char message[kPathMax + 128];
  volatile char* end = Append(message, "tarvenix: ");
  end = Append(end, what);
  if (path) {
    end = Append(end, ": ");
    end = Append(end, path);
  }
  // The system's error number, as errno would hold it.
  char digits[24];
  int count = 0;
  for (long n = error; n > 0 && count < 20; n /= 10)
    digits[count++] = static_cast<char>('0' + n % 10);
  end = Append(end, " (error ");
  while (count > 0)
    *end++ = digits[--count];
  end = Append(end, ")\n");
  Syscall3(SYS_write, 2, reinterpret_cast<long>(message), end - message);
  Syscall3(SYS_exit_group, kStartFailed, 0, 0);
  __builtin_unreachable();
}

}  // namespace

extern "C" [[noreturn, gnu::used]] void tvx_launch(long* stack) {
  const long argc = stack[0];
  char** const argv = reinterpret_cast<char**>(stack + 1);
  char** const envp = argv + argc + 1;

  // The program proper lies in this file's folder, whatever name or link this file was started by.
  char path[kPathMax];
  const long length = Syscall3(SYS_readlink, reinterpret_cast<long>("/proc/self/exe"),
                               reinterpret_cast<long>(path), kPathMax);
  long folder = length;
  while (folder > 0 && path[folder - 1] != '/')
    --folder;
  long image = 0;
  while (kImage[image])
    ++image;
  if (length <= 0 || folder == 0 || folder + image >= kPathMax)
    Fail("the program's own folder is unknown (/proc/self/exe)", nullptr, length < 0 ? -length : 0);
  *Append(path + folder, kImage) = '\0';

  const long error = Syscall3(SYS_execve, reinterpret_cast<long>(path), reinterpret_cast<long>(argv),
                              reinterpret_cast<long>(envp));
  Fail("could not be started", path, -error);
}

#else

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int /*argc*/, char** argv) {
  // The program proper lies in this file's folder, whatever name or link this file was started by.
  char path[kPathMax];
  const size_t image = std::strlen(kImage);
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  const char* slash = length > 0 ? static_cast<const char*>(::memrchr(path, '/', length)) : nullptr;
  if (!slash || static_cast<size_t>(slash - path) + 1 + image >= sizeof path) {
    std::fprintf(stderr, "tarvenix: the program's own folder is unknown (/proc/self/exe)\n");
    return kStartFailed;
  }
  std::memcpy(path + (slash - path) + 1, kImage, image + 1);
  ::execv(path, argv);
  std::fprintf(stderr, "tarvenix: could not be started: %s: %s\n", path, std::strerror(errno));
  return kStartFailed;
}

#endif
