// The running program: a component sync, then the next start. What a package of one component brings
// beside its own file is never installed, neither by the sync nor by the self-update of the next start.
// (Here, not with the transport's tests: those also run under ThreadSanitizer, which cannot start
// programs from a test that already runs threads.)
#include <gtest/gtest.h>

#include <filesystem>

#include "net/updates/PackageFiles.h"
#include "platform/IniFile.h"
#include "tests/support/FakeService.h"
#include "tests/support/PublishedPackage.h"
#include "tests/support/RunningTarvenix.h"
#include "tests/support/TempHome.h"

namespace {

using tvxtest::PackageFile;
using tvxtest::Reply;
using tvxtest::WireTable;
namespace fs = std::filesystem;

TEST(SyncAndNextStart, ADataPackagesOtherItemsAreNotInstalledAtTheNextStart) {
  const tvxtest::TestPki& pki = tvxtest::TestPki::Get();
  tvxtest::TempHome home;
  tvxtest::FakeService service;
  tvxtest::RunningTarvenix program(home);
  program.UseBroker(service.Port());
  program.SetIni("tarvenix.ini", "Option", "Windows_Start_Run", "1");  // no sync of its own in the test
  home.write("Publisher.der", pki.publisherCa.certDer);
  const std::string current =
      "\x7f"
      "ELF wenlotrix, as installed";
  home.write("wenlotrix", current);

  // A reference database package, signed by the publisher as it is, that also brings an extraction list
  // and an older wenlotrix with its own signature.
  const std::string older =
      "\x7f"
      "ELF wenlotrix, an older one";
  std::string olderSignature;
  ASSERT_TRUE(pki.Toolkit().SignDetached(older, pki.publisher.cert, pki.publisher.key, olderSignature).ok());
  const std::string zip = tvxtest::SignedPackage(
      "DURMASTERDB", "20261212",
      {PackageFile("m.db", home.read("m.db")),
       PackageFile("ComExtract.ini",
                   "[COMMON]\nExtractTime=2026-12-12 09:00:00.000\n[FILELIST]\nFileIndex_0=wenlotrix\n"),
       PackageFile("wenlotrix", older), PackageFile("wenlotrix.p7s", olderSignature)});
  const std::string md5 = net::GetFileMd5(home.write("offered.zip", zip));
  service.Script().OnField(
      "N0700", 2, "DURMASTERDB",
      Reply::Status('2', {WireTable{{"DURMASTERDB", "m.zip", "20261212", md5, std::to_string(zip.size())}}}));
  service.Script().OnEach("N0800", [zip](const tvxtest::ReceivedMessage& m) {
    Reply r = Reply::Status('0');
    r.rawBody = zip.substr(std::stoull(m.tables.at(0).at(0).at(7)), std::stoull(m.tables.at(0).at(0).at(8)));
    return r;
  });
  service.Script().SetDefault(Reply::Status('0'));  // every other component is current

  ASSERT_TRUE(program.Start()) << program.Failure();
  ASSERT_TRUE(program.CallClientMember(u"SyncDB", {u"12345678"})) << program.LogText();
  // The reference database (version and one chunk), then the program, the help and the certificate.
  ASSERT_TRUE(service.Script().WaitForCount(5, 60000)) << program.LogText();
  EXPECT_EQ(program.Terminate(), 0);
  EXPECT_EQ(plat::GetProfileString(home.file("Version.ini"), "DURMASTERDB", "Version", ""), "20261212")
      << program.LogText();
  for (const char* left : {"ComExtract.ini", "wenlotrix", "wenlotrix.p7s", "DURMASTERDB"})
    EXPECT_FALSE(fs::exists(home.file(std::string("backup/unzip/") + left))) << left;

  // The next start applies whatever self-update waits; none does.
  ASSERT_TRUE(program.Start()) << program.Failure();
  EXPECT_EQ(program.Terminate(), 0);
  EXPECT_TRUE(home.read("wenlotrix") == current) << "an older wenlotrix was installed";
}

}  // namespace
