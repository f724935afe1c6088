#pragma once
// What the PC environment page shows of the machine itself: processor, memory, system and address.
// Each probe reads its source file (or list) given by the caller, so tests pass fixtures; the
// defaults are the running system's own.
#include <string>
#include <vector>

namespace diag {

inline constexpr char kCpuInfoPath[] = "/proc/cpuinfo";
inline constexpr char kMemInfoPath[] = "/proc/meminfo";
inline constexpr char kOsReleasePath[] = "/etc/os-release";
inline constexpr char kOsReleaseFallbackPath[] = "/usr/lib/os-release";

// The first processor's "model name" as it is stored, ",", and its "cpu MHz" as "%.2fGHz"
// ("0.00GHz" without it); "," alone when the file cannot be read.
std::u16string GetCpuName(const std::string& cpuInfoPath = kCpuInfoPath);

// MemTotal in GiB as "%.2fGB" ("0.00GB" when the file cannot be read).
std::u16string GetMemorySize(const std::string& memInfoPath = kMemInfoPath);

// The kernel's release and machine names.
struct KernelName {
  std::string release;
  std::string machine;
};
KernelName RunningKernel();

// PRETTY_NAME of os-release ("Linux" when missing), " (kernel <release>)", then ", 64-bit" on x86-64
// and ", 32-bit" on 32-bit x86 (nothing for other machines). The first readable path is used.
std::u16string GetOsName(const KernelName& kernel, const std::vector<std::string>& osReleasePaths = {
                                                       kOsReleasePath, kOsReleaseFallbackPath});

// The IPv4 addresses of the machine's interfaces that are up, in interface order, loopback left out.
std::vector<std::string> Ipv4Addresses();
// The last of them, or empty.
std::u16string GetIpAddress(const std::vector<std::string>& addresses);

}  // namespace diag
