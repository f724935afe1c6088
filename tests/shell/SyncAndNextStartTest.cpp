// The running program: a component sync, then the next start. What a package of one component brings
// beside its own file is never installed, neither by the sync nor by the self-update of the next start;
// no component goes back to an older version, also when its file is gone.
// (Here, not with the transport's tests: those also run under ThreadSanitizer, which cannot start
// programs from a test that already runs threads.)
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <algorithm>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "automation/client/NamedCalls.h"
#include "core/logs/LogFile.h"
#include "net/updates/PackageFiles.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"
#include "tests/check/SampleHeader.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/PublishedPackage.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/fixtures/ZipBuilder.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

using tvxtest::PackageFile;
using tvxtest::Reply;
using tvxtest::WireTable;
namespace fs = std::filesystem;

// What one sync run asks of the server when one package is offered in one chunk: the reference
// database, the program, the help and the certificate (no companion service in the program folder).
constexpr size_t kRunMessages = 5;

class SyncAndNextStart : public ::testing::Test {
 protected:
  void SetUp() override {
    m_program.UseBroker(m_service.Port());
    m_program.SetIni("tarvenix.ini", "Option", "Windows_Start_Run", "1");  // no sync of its own in the test
    m_home.write("Publisher.der", m_pki.publisherCa.certDer);
    m_service.Script().SetDefault(Reply::Status('0'));  // every component not offered is current
    m_service.Script().OnEach("N0800", [package = m_package](const tvxtest::ReceivedMessage& m) {
      Reply r = Reply::Status('0');
      r.rawBody =
          package->substr(std::stoull(m.tables.at(0).at(0).at(7)), std::stoull(m.tables.at(0).at(0).at(8)));
      return r;
    });
  }

  // The server offers `zip` as the package of `component` at `version`.
  void Offer(const std::string& component, const std::string& version, const std::string& zip) {
    *m_package = zip;
    const std::string md5 = net::GetFileMd5(m_home.write("offered.zip", zip));
    m_service.Script().OnField(
        "N0700", 2, component,
        Reply::Status('2', {WireTable{{component, "p.zip", version, md5, std::to_string(zip.size())}}}));
  }
  // Starts the program, has the billing program ask for a sync and ends the program once every
  // component was asked for.
  // Only the sync's own messages count: a start under load may also send others (a notice fetch, say),
  // and counting those would end the program before the run's last component was asked for.
  void SyncOnce() {
    const size_t before = SyncMessages(m_service.Script().Received());
    ASSERT_TRUE(m_program.Start()) << m_program.Failure();
    ASSERT_TRUE(m_program.CallClientMember(u"SyncDB", {u"12345678"})) << m_program.LogText();
    ASSERT_TRUE(m_service.Script().WaitUntil(
        [&](const std::vector<tvxtest::ReceivedMessage>& received) {
          return SyncMessages(received) >= before + kRunMessages;
        },
        60000))
        << m_program.LogText();
    EXPECT_EQ(m_program.Terminate(), 0);
  }
  static size_t SyncMessages(const std::vector<tvxtest::ReceivedMessage>& received) {
    return static_cast<size_t>(std::count_if(received.begin(), received.end(), [](const auto& m) {
      return tvxtest::FakeService::IsSyncCode(m.msgCode);
    }));
  }
  std::string VersionIni(const std::string& section, const std::string& key) const {
    return plat::GetProfileString(m_home.file("Version.ini"), section, key, "");
  }
  // The answer of the sample prescription's Check, made by a client session of its own.
  int CheckSample() {
    int answer = -1;
    EXPECT_TRUE(tvxtest::CallWithin(
        60000,
        [&] {
          auto session = m_program.Connect();
          automation::ObjectRef client, prescription, results;
          if (session->CreateObject(u"QuvaDur.Client", client) != automation::kOk ||
              session->CreateObject(u"QuvaDur.Prescription", prescription) != automation::kOk ||
              session->CreateObject(u"QuvaDur.ResultSet", results) != automation::kOk)
            return;
          tvxtest::FillSamplePrescription(*prescription);
          automation::Variant out;
          if (quvadur::CallMember(*client, u"Check",
                                  {automation::Variant(prescription), automation::Variant(results)},
                                  &out) == automation::kOk)
            answer = out.I4();
        },
        [&] { m_program.Signal(SIGKILL); }));
    return answer;
  }
  // The result text of the last sync history record of `component`.
  std::string LastHistoryResult(const std::string& component) const {
    core::CLogFile history;
    history.SetPath(plat::Utf8ToUtf16(m_home.file("log/History.Sync")));
    std::string result;
    if (!history.Open())
      return result;
    core::SLogOne record;
    for (int i = 0; history.ReadRecord(record, i); ++i) {
      if (record.Detail().rfind(component + ":", 0) == 0)
        result = record.Result();
    }
    history.Close();
    return result;
  }

  const tvxtest::TestPki& m_pki = tvxtest::TestPki::Get();
  tvxtest::TempHome m_home;
  tvxtest::FakeService m_service;
  tvxtest::RunningTarvenix m_program{m_home};
  std::shared_ptr<std::string> m_package = std::make_shared<std::string>();
};

TEST_F(SyncAndNextStart, ADataPackagesOtherItemsAreNotInstalledAtTheNextStart) {
  const std::string current =
      "\x7f"
      "ELF wenlotrix, as installed";
  m_home.write("wenlotrix", current);

  // A reference database package, signed by the publisher as it is, that also brings an extraction list
  // and an older wenlotrix with its own signature.
  const std::string older =
      "\x7f"
      "ELF wenlotrix, an older one";
  std::string olderSignature;
  ASSERT_TRUE(
      m_pki.Toolkit().SignDetached(older, m_pki.publisher.cert, m_pki.publisher.key, olderSignature).ok());
  Offer(
      "DURMASTERDB", "20261212",
      tvxtest::SignedPackage(
          "DURMASTERDB", "20261212",
          {PackageFile("m.db", m_home.read("m.db")),
           PackageFile("ComExtract.ini",
                       "[COMMON]\nExtractTime=2026-12-12 09:00:00.000\n[FILELIST]\nFileIndex_0=wenlotrix\n"),
           PackageFile("wenlotrix", older), PackageFile("wenlotrix.p7s", olderSignature)}));

  SyncOnce();
  EXPECT_EQ(VersionIni("DURMASTERDB", "Version"), "20261212") << m_program.LogText();
  for (const char* left : {"ComExtract.ini", "wenlotrix", "wenlotrix.p7s", "DURMASTERDB"})
    EXPECT_FALSE(fs::exists(m_home.file(std::string("backup/unzip/") + left))) << left;

  // The next start applies whatever self-update waits; none does.
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();
  EXPECT_EQ(m_program.Terminate(), 0);
  EXPECT_TRUE(m_home.read("wenlotrix") == current) << "an older wenlotrix was installed";
}

// An earlier sync left every data package's m.db in backup/unzip/, unchecked, with the signatures and
// lists of its time. Such an m.db never becomes the rules: the start removes these leftovers, and one
// that turns up later is not taken either while the reference database is missing: every check answers
// that the reference data is still to come (12005) until the sync installs a signed one.
TEST_F(SyncAndNextStart, ALeftoverReferenceDatabaseNeverBecomesTheRules) {
  m_program.SetIni("tarvenix.ini", "Option", "Standard_Result_Window", "0");
  const std::string rules = m_home.read("m.db");  // the rules the sample prescription's drugs meet
  fs::remove(m_home.file("m.db"));
  m_home.write("backup/unzip/m.db", rules);
  m_home.write("backup/unzip/m.db.p7s", "a signature of the file alone");
  m_home.write("backup/unzip/ComExtract.ini",
               "[COMMON]\nExtractTime=2025-01-01 09:00:00.000\n[FILELIST]\n"
               "FileIndex_0=wenlotrix\n");
  m_home.write("backup/unzip/wenlotrix", "a wenlotrix of that list");
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();
  for (const auto& left : fs::directory_iterator(m_home.file("backup/unzip")))
    ADD_FAILURE() << "left in backup/unzip: " << left.path().filename();

  m_home.write("backup/unzip/m.db", rules);
  EXPECT_EQ(CheckSample(), 12005);
  EXPECT_EQ(CheckSample(), 12005) << m_program.LogText();
  EXPECT_FALSE(fs::exists(m_home.file("m.db")));
  EXPECT_EQ(m_program.Terminate(), 0);
}

// A deleted reference database opens no way back to an older one: the sync asks for the whole package
// and takes a signed one only at the highest version ever installed or newer, and that version again.
TEST_F(SyncAndNextStart, WithoutTheReferenceDatabaseOnlyTheSameOrANewerPackageIsTaken) {
  m_program.SetIni("Version.ini", "DURMASTERDB", "Version", "20261212");
  fs::remove(m_home.file("m.db"));
  const struct {
    const char* version;
    bool installed;
  } offers[] = {{"20261101", false}, {"20261212", true}};
  for (const auto& offer : offers) {
    SCOPED_TRACE(offer.version);
    const std::string data = std::string("reference data ") + offer.version;
    Offer("DURMASTERDB", offer.version,
          tvxtest::SignedPackage("DURMASTERDB", offer.version, {PackageFile("m.db", data)}));
    SyncOnce();
    EXPECT_EQ(fs::exists(m_home.file("m.db")), offer.installed) << m_program.LogText();
    if (offer.installed) {
      EXPECT_EQ(m_home.read("m.db"), data);
    }
    EXPECT_EQ(VersionIni("DURMASTERDB", "Version"), "20261212");
  }
  EXPECT_EQ(VersionIni("DURMASTERDB", "HighestVersion"), "20261212");
  EXPECT_EQ(m_service.Script().VersionsAsked("DURMASTERDB"),
            (std::vector<std::string>{"DURMASTERDB:0", "DURMASTERDB:0"}))
      << "without its file the component asks for the whole package";
}

// Fault: every downloaded package stayed in backup/download for good, refused ones too, one per version
// the server named (up to 2 GiB each, and a forged answer to any check starts a sync). A package goes
// once its job has refused or installed it, and the start removes what a killed download left.
TEST_F(SyncAndNextStart, RefusedAndInstalledPackagesLeaveNothingInTheDownloadFolder) {
  const std::string unsigned2Mb = tvxtest::MakeZip({PackageFile("m.db", std::string(2 << 20, 'u'))});
  for (const char* version : {"20261201", "20261202", "20261203"}) {
    SCOPED_TRACE(version);
    Offer("DURMASTERDB", version, unsigned2Mb);
    SyncOnce();
    EXPECT_EQ(LastHistoryResult("DURMASTERDB"), "실패/업데이트 실패") << m_program.LogText();
    EXPECT_EQ(tvxtest::DownloadedPackages(m_home), std::vector<std::string>{}) << "a refused package is kept";
  }
  Offer("DURMASTERDB", "20261212",
        tvxtest::SignedPackage("DURMASTERDB", "20261212", {PackageFile("m.db", "new reference data")}));
  SyncOnce();
  EXPECT_EQ(m_home.read("m.db"), "new reference data") << m_program.LogText();
  EXPECT_EQ(tvxtest::DownloadedPackages(m_home), std::vector<std::string>{})
      << "an installed package is kept";
  EXPECT_TRUE(fs::exists(m_home.file("backup/download/DURMASTERDB/20261212/FileInfo.ini")));

  // A download the program was killed in.
  m_home.write("backup/download/DURMASTERDB/20261213/p.zip", "the first chunks of a package");
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();
  EXPECT_EQ(m_program.Terminate(), 0);
  EXPECT_EQ(tvxtest::DownloadedPackages(m_home), std::vector<std::string>{})
      << "the start leaves a killed download";
  EXPECT_TRUE(fs::exists(m_home.file("backup/download/DURMASTERDB/20261212/FileInfo.ini")));
}

// A help package's items may carry execute bits (made on a system that marks every file so); the help
// topics are installed without them.
TEST_F(SyncAndNextStart, HelpTopicsAreInstalledWithoutExecuteBits) {
  std::vector<tvxtest::ZipEntry> topics = {PackageFile("index.htm", "<html>index</html>"),
                                           PackageFile("Errorcode_12001.htm", "<html>12001</html>"),
                                           PackageFile("images/logo.png", "png")};
  for (tvxtest::ZipEntry& topic : topics) {
    topic.unixMade = true;
    topic.unixMode = 0775;
  }
  Offer("HELP", "20261212", tvxtest::SignedPackage("HELP", "20261212", topics));
  SyncOnce();
  for (const tvxtest::ZipEntry& topic : topics) {
    SCOPED_TRACE(topic.name);
    struct stat st {};
    ASSERT_EQ(::stat(m_home.file("help/" + topic.name).c_str(), &st), 0) << m_program.LogText();
    EXPECT_EQ(st.st_mode & 0111, 0u);
  }
}

// The package's own record (its FileInfo.ini) cannot be written while Version.ini can: the component is
// installed and recorded, the log says which record is missing, and the step counts as done.
TEST_F(SyncAndNextStart, APackageRecordedWithoutItsFileInfoCountsAsInstalled) {
  fs::create_directories(m_home.file("backup/download/DURMASTERDB/20261212/FileInfo.ini"));
  Offer("DURMASTERDB", "20261212",
        tvxtest::SignedPackage("DURMASTERDB", "20261212", {PackageFile("m.db", "new reference data")}));
  SyncOnce();
  EXPECT_EQ(m_home.read("m.db"), "new reference data");
  EXPECT_EQ(VersionIni("DURMASTERDB", "Version"), "20261212");
  const std::string log = m_program.LogText();
  EXPECT_NE(
      log.find("\t02\t[ERR]CDbThread: DURMASTERDB 20261212 installed and recorded in Version.ini; only its "
               "FileInfo.ini was not written"),
      std::string::npos)
      << log;
  EXPECT_EQ(log.find("not recorded"), std::string::npos) << log;
  EXPECT_EQ(LastHistoryResult("DURMASTERDB"), "완료/최신버전 업데이트");
}

}  // namespace
