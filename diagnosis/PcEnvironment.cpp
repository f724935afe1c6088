/*
 * Builds the PC environment page's data in one pass. Machine fields come from probes fed by
 * SystemSources, installation fields from the loaded settings, and error lines from the newest
 * kEnvironmentLogFiles log files. Fields are stored by PcField index, and PcFieldLabels gives the
 * label at the same index, so both must follow the enum's order.
 */
#include "diagnosis/PcEnvironment.h"

#include "diagnosis/InstallProbes.h"

namespace diag {

PcEnvironment CollectPcEnvironment(const CDiagSettings& s, const SystemSources& sources) {
  PcEnvironment env;
  auto& f = env.fields;
  f[kCpu] = GetCpuName(sources.cpuInfo);
  f[kMemory] = GetMemorySize(sources.memInfo);
  f[kOs] = GetOsName(sources.kernel, sources.osRelease);
  f[kIpAddress] = GetIpAddress(sources.addresses);
  f[kAdminCode] = GetAdminCode(s);
  f[kComVersion] = GetComVersion(s);
  // The install folder is shown as stored, trailing slash included.
  f[kInstallFolder] = s.m_strInstallPath;
  f[kBroker] = GetBrokerAddress(s);
  f[kCertDate] = GetCertDate(s);
  f[kCryptoVersion] = CryptoToolkitVersion(sources.cryptoModules);
  f[kProgramVersion] = ProgramFileVersion(s);
  // InstallFolder is the UTF-8 form of the same path, and ReadErrorLog finds its "log" folder
  // case-insensitively.
  env.errors = ReadErrorLog(s.InstallFolder(), kEnvironmentLogFiles);
  return env;
}

const std::array<std::u16string, kPcFieldCount>& PcFieldLabels() {
  // Built once on the first call; the eleven labels run in PcField order, from kCpu to
  // kProgramVersion.
  static const std::array<std::u16string, kPcFieldCount> labels = {u"CPU",
                                                                   u"RAM",
                                                                   u"OS",
                                                                   u"IP주소",
                                                                   u"기관기호",
                                                                   u"DUR버전",
                                                                   u"DUR설치폴더",
                                                                   u"Broker IP/Port",
                                                                   u"벨모라인증서 버전",
                                                                   u"OpenSSL버전",
                                                                   u"tarvenix 파일버전"};
  return labels;
}

}  // namespace diag
