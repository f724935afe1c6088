#pragma once
// The fields of the PC environment page, filled once when the page is made.
#include <array>
#include <string>
#include <vector>

#include "diagnosis/DiagSettings.h"
#include "diagnosis/ErrorLog.h"
#include "diagnosis/PcProbes.h"

namespace diag {

// The number of newest log files the page lists errors of.
inline constexpr int kEnvironmentLogFiles = 7;

enum PcField : int {
  kCpu,
  kMemory,
  kOs,
  kIpAddress,
  kAdminCode,
  kComVersion,
  kInstallFolder,
  kBroker,
  kCertDate,
  kCryptoVersion,
  kProgramVersion,
  kPcFieldCount
};

struct PcEnvironment {
  std::array<std::u16string, kPcFieldCount> fields;
  std::vector<ErrorLogLine> errors;
};

// Where the machine probes read from; the defaults are the running system.
struct SystemSources {
  std::string cpuInfo = kCpuInfoPath;
  std::string memInfo = kMemInfoPath;
  std::vector<std::string> osRelease = {kOsReleasePath, kOsReleaseFallbackPath};
  KernelName kernel = RunningKernel();
  std::vector<std::string> addresses = Ipv4Addresses();
  std::string cryptoModules;  // empty: the library's own folder
};

PcEnvironment CollectPcEnvironment(const CDiagSettings& settings, const SystemSources& sources = {});

// The label of each field.
const std::array<std::u16string, kPcFieldCount>& PcFieldLabels();

}  // namespace diag
