/*
 * Checks the probes behind the PC environment page. Each probe reads files written into a
 * temporary installation rather than the live system: processor and memory text, the system name
 * from os-release style files plus a kernel name, the address choice, local dates and the crypto
 * toolkit version. CollectPcEnvironment joins these with the installation's own files. It takes
 * the system file paths from a SystemSources value, so a test can point them at absent files. The
 * fifo test checks that a fifo in place of the program file or a daily log does not stall
 * collection.
 */
#include "diagnosis/PcEnvironment.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "diagnosis/InstallProbes.h"
#include "platform/text/Text.h"
#include "tests/diagnosis/DiagFixture.h"
#include "tests/support/fixtures/Fifos.h"

using namespace diag;
using diagtest::TempInstall;

namespace {

TEST(PcProbes, ProcessorAndMemoryFromTheirFiles) {
  TempInstall install;
  const std::string cpu = install.Write(
      "cpuinfo",
      "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"
      "cpu MHz\t\t: 2199.998\n\nprocessor\t: 1\nmodel name\t: Other\ncpu MHz\t\t: 1000.000\n");
  const std::string cpuNoMhz = install.Write("cpuinfo2", "processor\t: 0\nmodel name\t: Plain CPU\n");
  const std::string mem = install.Write("meminfo", "MemTotal:       16322200 kB\nMemFree:         1000 kB\n");
  // Only the first processor block counts, and its speed is the MHz line over 1000 to two places:
  // 2199.998 gives 2.20GHz, and the second block's name and speed never appear.
  EXPECT_EQ(GetCpuName(cpu), u"Intel(R) Xeon(R) CPU @ 2.20GHz,2.20GHz");
  // Without a MHz line the speed is still written, as 0.00GHz.
  EXPECT_EQ(GetCpuName(cpuNoMhz), u"Plain CPU,0.00GHz");
  // An unreadable file leaves both the name and the speed empty, so only the separating comma
  // remains.
  EXPECT_EQ(GetCpuName(install.folder() + "/missing"), u",");
  // Only MemTotal is used, taken in kB and divided by 1024 twice: 16322200 / 1048576 is about
  // 15.566, shown as 15.57GB.
  EXPECT_EQ(GetMemorySize(mem), u"15.57GB");
  EXPECT_EQ(GetMemorySize(install.folder() + "/missing"), u"0.00GB");
}

TEST(PcProbes, SystemNameFromOsReleaseAndKernel) {
  TempInstall install;
  const std::string debian = install.Write(
      "os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
  const std::string quoted = install.Write("quoted", "PRETTY_NAME='Our \"Desk\" OS'\n");
  const std::string escaped = install.Write("escaped", "PRETTY_NAME=\"A \\\"B\\\" C\"\n");
  const std::string unnamed = install.Write("unnamed", "NAME=Thing\n");
  const std::string missing = install.folder() + "/missing";
  struct Case {
    std::vector<std::string> files;
    KernelName kernel;
    const char16_t* text;
  };
  // The kernel's machine name picks the suffix: x86_64 gives 64-bit, i686 gives 32-bit and aarch64
  // gets none. Files are tried in order and the first readable one decides, so a readable file
  // without PRETTY_NAME gives the generic name even when a later file has one.
  const Case cases[] = {
      {{debian},
       {"6.1.0-18-amd64", "x86_64"},
       u"Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), 64-bit"},
      {{missing, debian}, {"6.1.0", "i686"}, u"Debian GNU/Linux 12 (bookworm) (kernel 6.1.0), 32-bit"},
      {{debian}, {"6.1.0", "aarch64"}, u"Debian GNU/Linux 12 (bookworm) (kernel 6.1.0)"},
      {{quoted}, {"5.10", "x86_64"}, u"Our \"Desk\" OS (kernel 5.10), 64-bit"},
      {{escaped}, {"5.10", "x86_64"}, u"A \"B\" C (kernel 5.10), 64-bit"},
      {{unnamed, debian}, {"5.10", "x86_64"}, u"Linux (kernel 5.10), 64-bit"},  // the first readable file
      {{missing}, {"5.10", "x86_64"}, u"Linux (kernel 5.10), 64-bit"},
  };
  for (const Case& c : cases) {
    // The expected text, in UTF-8, labels any failure with its case.
    SCOPED_TRACE(plat::Utf16ToUtf8(c.text));
    EXPECT_EQ(GetOsName(c.kernel, c.files), c.text);
  }
}

TEST(PcProbes, IpAddressIsTheLastNonLoopbackOne) {
  // The last address without the 127. prefix is chosen, and an empty list gives empty text.
  EXPECT_EQ(GetIpAddress({"10.0.0.5", "192.168.1.7"}), u"192.168.1.7");
  EXPECT_EQ(GetIpAddress({"10.0.0.5", "127.0.0.2"}), u"10.0.0.5");
  EXPECT_EQ(GetIpAddress({}), u"");
  // On the live host the listing never reports a loopback address; rfind at position 0 tests only
  // the prefix.
  for (const std::string& a : Ipv4Addresses())
    EXPECT_NE(a.rfind("127.", 0), 0u) << a;
}

TEST(InstallProbes, DatesInLocalTime) {
  const char* saved = std::getenv("TZ");
  // The old TZ is copied because the pointer from getenv may not stay valid after setenv, and it
  // is restored afterwards so later tests keep their zone.
  const std::optional<std::string> old = saved ? std::optional<std::string>(saved) : std::nullopt;
  // In POSIX notation the offset sign is inverted, so KST-9 is nine hours ahead of UTC.
  setenv("TZ", "KST-9", 1);  // a rule, so no zone files are needed
  tzset();
  EXPECT_EQ(LocalYmd(1704034800), u"20240101");  // 2023-12-31 15:00 UTC is New Year's Day in Seoul
  // One second earlier is 23:59:59 local on the last day of 2023, so the date stays in the old
  // year.
  EXPECT_EQ(LocalYmd(1704034799), u"20231231");
  if (old)
    setenv("TZ", old->c_str(), 1);
  else
    unsetenv("TZ");
  // tzset is called again so the restored TZ takes effect.
  tzset();
}

TEST(InstallProbes, FieldsOfAnInstallation) {
  TempInstall install;
  SystemSources sources;
  // The system sources point at absent files, with a fixed kernel and address list, so only the
  // installation's fields change between the two collections.
  sources.cpuInfo = install.folder() + "/none";
  sources.memInfo = install.folder() + "/none";
  sources.osRelease = {install.folder() + "/none"};
  sources.kernel = {"6.1.0", "x86_64"};
  sources.addresses = {"10.0.0.5"};
  {
    // Nothing installed but the folder.
    const PcEnvironment env = CollectPcEnvironment(install.Load(), sources);
    EXPECT_EQ(env.fields[kAdminCode], u"");
    // With neither a Com version nor a program version, the field still joins the two parts with
    // parentheses, both empty.
    EXPECT_EQ(env.fields[kComVersion], u"()");
    EXPECT_EQ(env.fields[kInstallFolder], plat::Utf8ToUtf16(install.folder() + "/"));
    EXPECT_EQ(env.fields[kBroker], u"Broker 미사용");
    EXPECT_EQ(env.fields[kCertDate], kNoFile);
    EXPECT_EQ(env.fields[kProgramVersion], kNoFile);
    // The absent cpuinfo gives the same lone comma as GetCpuName.
    EXPECT_EQ(env.fields[kCpu], u",");
    EXPECT_EQ(env.fields[kOs], u"Linux (kernel 6.1.0), 64-bit");
    EXPECT_EQ(env.fields[kIpAddress], u"10.0.0.5");
    // No log folder means no error entries.
    EXPECT_TRUE(env.errors.empty());
  }
  install.Write("Sched.ini", "[SyncDB]\r\nAdminCode=12345678\r\n");
  install.Write(
      "tarvenix.ini",
      "[Com]\r\nVersion=20240101\r\n[Broker]\r\nBroker=1\r\nBRO_Host1=10.1.2.3\r\nBRO_Port1=10001\r\n");
  install.Write("Version.ini", "[TARVENIX]\r\nVersion=030000\r\n");
  const std::string cert = install.Write("ViViru.der", "0\x82");
  // TVX_WENLOTRIX is a path given by the build; its copy under the program's name carries a
  // version note that reads 1.0.0.1.
  std::filesystem::copy_file(TVX_WENLOTRIX, install.folder() + "/tarvenix");
  // Eight daily logs dated 20240101 to 20240108 are written, each with one line whose code is
  // 12000 plus the day.
  for (int day = 1; day <= 8; ++day)
    install.Write("log/log_2024010" + std::to_string(day) + ".txt",
                  TempInstall::LogLine(2, "오류", 12000 + day));

  const PcEnvironment env = CollectPcEnvironment(install.Load(), sources);
  EXPECT_EQ(env.fields[kAdminCode], u"12345678");
  // The Com version from tarvenix.ini comes first, then the Version.ini version in parentheses.
  EXPECT_EQ(env.fields[kComVersion], u"20240101(030000)");
  // With Broker=1 the field is the first broker host and port, joined by " : ".
  EXPECT_EQ(env.fields[kBroker], u"10.1.2.3 : 10001");
  const auto certTime = FileBirthOrChangeTime(cert);
  ASSERT_TRUE(certTime);
  EXPECT_EQ(env.fields[kCertDate], LocalYmd(*certTime));
  EXPECT_EQ(env.fields[kProgramVersion], u"1.0.0.1");
  ASSERT_EQ(env.errors.size(), 7u);  // the seven newest files
  EXPECT_EQ(env.errors.front().date, u"20240108");
  // The list is newest first, from 20240108 down to 20240102, so 20240101 is dropped.
  EXPECT_EQ(env.errors.back().date, u"20240102");
  // Day 2's line carries code 12002, shown as the line's text followed by :Src(12002).
  EXPECT_EQ(env.errors.back().message, u"오류:Src(12002)");

  install.Write("tarvenix", "#!/bin/sh\n");  // a program without a version note
  EXPECT_EQ(ProgramFileVersion(install.Load()), kNoFile);
}

TEST(InstallProbes, FifosNamedLikeTheProgramOrALogAreNeverWaitedOn) {
  TempInstall install;
  install.Write("log/log_20240101.txt", TempInstall::LogLine(2, "오류", 12001));
  install.Write("log/.keep", "");
  SystemSources sources;
  sources.cpuInfo = install.folder() + "/none";
  sources.memInfo = install.folder() + "/none";
  sources.osRelease = {install.folder() + "/none"};
  PcEnvironment env;
  EXPECT_TRUE(tvxtest::ReturnsBesideFifos(
      {install.folder() + "/tarvenix", install.folder() + "/log/log_20240102.txt"},
      [&] { env = CollectPcEnvironment(install.Load(), sources); }));
  // A fifo under the program's name yields no version rather than blocking the read.
  EXPECT_EQ(env.fields[kProgramVersion], kNoFile);
  // Only the regular daily log counts; the fifo named like a log and the .keep file add nothing.
  ASSERT_EQ(env.errors.size(), 1u);
  EXPECT_EQ(env.errors[0].date, u"20240101");
}

TEST(InstallProbes, CryptoVersionNeedsTheLegacyProvider) {
  // The expected text is the linked library's major, minor and patch numbers, with .0 appended as
  // a fourth part.
  const std::u16string expected = plat::Utf8ToUtf16(std::to_string(OPENSSL_version_major()) + "." +
                                                    std::to_string(OPENSSL_version_minor()) + "." +
                                                    std::to_string(OPENSSL_version_patch()) + ".0");
  EXPECT_EQ(CryptoToolkitVersion(), expected);
  TempInstall install;
  EXPECT_EQ(CryptoToolkitVersion(install.folder()), kNoFile);  // a modules folder without the provider
}

}  // namespace
