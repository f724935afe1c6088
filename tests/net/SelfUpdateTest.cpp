// The self-update and the companion service's update in a fixture program folder.
#include "net/updates/SelfUpdate.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/programfiles/ComponentInstall.h"
#include "net/programfiles/GlobalManager.h"
#include "net/updates/CompanionUpdate.h"
#include "net/updates/PackageFiles.h"
#include "net/updates/PendingUpdate.h"
#include "platform/files/IniFile.h"
#include "platform/files/VersionNote.h"
#include "platform/text/Text.h"
#include "tests/net/VersionedProgram.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/PublishedPackage.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/fixtures/TestPki.h"
#include "tests/support/programs/HelperProcess.h"
#include "tests/support/programs/RunningTarvenix.h"

using namespace core;
using namespace net;
using tvxtest::TestPki;
namespace fs = std::filesystem;

namespace {

// The stamp in the names of the backups and of the retired list; Renamed and Retired build their
// expected paths from it.
constexpr const char* kStamp = "2026-12-12_09-00-00";

using nettest::Program;

// How a test signs the manifest beside an extraction list.
struct Signing {
  const tvxtest::TestIdentity* signer;  // the publisher when null
  std::string digest;
  std::string component;           // the list's own when empty
  std::vector<std::string> files;  // the listed names when empty
};
// Every field at its default: the publisher signs with SHA256, for the list's own component, over
// the listed names.
const Signing kPublisherSigns = {nullptr, "SHA256", "", {}};

// Records what the update shows and starts; StartProgram reports startWorks, so a case can make
// the successor fail to start.
class FakeHost : public UpdateHost {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool StartProgram(const std::string& path, const std::vector<std::string>& args) override {
    starts.push_back({path, args});
    return startWorks;
  }
  std::vector<std::string> messages;
  std::vector<std::pair<std::string, std::vector<std::string>>> starts;
  bool startWorks = true;
};

// The base for both update fixtures: a freshly initialized published configuration, the global
// manager on the fake clock and the recording logger, and the publisher's CA certificate written
// as Publisher.der in the program folder.
class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_durLogger.SetSink(m_log);
    CDurCfg cfg;
    ASSERT_TRUE(cfg.Initialize());
    g_cfgDur.Publish(cfg);
    m_gm.SetClock(m_clock);
    m_gm.SetLogger(&g_durLogger);
    ASSERT_TRUE(m_gm.Initialize());
    m_home.write("Publisher.der", m_pki.publisherCa.certDer);
    // A global that one case sets; it is reset here and in TearDown so it cannot leak between
    // tests.
    g_bStartedForAutomation = false;
  }
  void TearDown() override {
    // Lines of the updates name the programs as they are called here, never by a Windows file name.
    {
      std::lock_guard lock(m_log->mutex);
      // The check covers every line recorded during the test, including lines from failing paths.
      for (const SLogEntry& e : m_log->entries)
        EXPECT_EQ(e.message.find(".exe"), std::string::npos) << e.message;
    }
    // The manager's clock and logger are put back to the system clock and no logger, so nothing
    // keeps the fixture's objects after they are destroyed.
    m_gm.SetClock(plat::SystemClock());
    m_gm.SetLogger(nullptr);
    g_bStartedForAutomation = false;
    g_durLogger.SetSink(nullptr);
    // The default configuration is republished so the next test does not inherit this one's
    // settings.
    g_cfgDur.Publish(CDurCfg());
  }

  // A new file in the unzip folder, with its own signature beside it as packages once had it (by
  // `signer`, the publisher when null; none with `sign` false): a signature of the file alone must never
  // be enough.
  void Stage(const std::string& name, const std::string& bytes, bool sign = true,
             const tvxtest::TestIdentity* signer = nullptr) {
    m_home.write("backup/unzip/" + name, bytes);
    // owner_all gives the owner read, write and execute and nothing to others; the installed
    // program is later expected at 0755, so the update sets modes itself.
    fs::permissions(m_home.file("backup/unzip/" + name), fs::perms::owner_all);
    // A stale signature from an earlier Stage is removed first, so with `sign` false none is left.
    fs::remove(m_home.file("backup/unzip/" + name + ".p7s"));
    if (sign)
      m_home.write("backup/unzip/" + name + ".p7s", tvxtest::PublisherSignature(bytes, signer));
  }
  // The extraction list `listName` of `names` with the package's record, and beside it the manifest of
  // the staged `files` at `version` as the sync keeps it.
  void List(const char* listName, const std::vector<std::string>& names, const char* version = "030101",
            const Signing& signing = kPublisherSigns) {
    // The list's package record carries `version`; this is the version Version.ini is expected to
    // record, not the one inside the executable.
    const std::string path = m_home.file(std::string("backup/unzip/") + listName);
    const SFileInfo package{u"x", u"p.zip", plat::Utf8ToUtf16(version), u"hash", u"1"};
    ASSERT_TRUE(WriteExtractList(path, names, m_clock.Now(), &package));
    // The component comes from the list's name: ComExtract.ini (kComExtractFile) gives TARVENIX,
    // any other list gives ORBALITH.
    const std::string own = listName == std::string(kComExtractFile) ? "TARVENIX" : "ORBALITH";
    std::vector<tvxtest::ZipEntry> files;
    // Staged files that exist are hashed into the manifest; a listed name with no staged file is
    // left out of it.
    for (const std::string& name : signing.files.empty() ? names : signing.files) {
      if (fs::exists(m_home.file("backup/unzip/" + name)))
        files.push_back(tvxtest::PackageFile(name, m_home.read("backup/unzip/" + name)));
    }
    const std::string manifest =
        tvxtest::ManifestOf(signing.component.empty() ? own : signing.component, version, files);
    // Named after the component, for example TARVENIX.manifest and TARVENIX.manifest.p7s; the
    // signature uses signing.signer and signing.digest.
    m_home.write("backup/unzip/" + own + ".manifest", manifest);
    m_home.write("backup/unzip/" + own + ".manifest.p7s",
                 tvxtest::PublisherSignature(manifest, signing.signer, signing.digest));
  }
  bool Logged(const std::string& prefix, int level) {
    std::lock_guard lock(m_log->mutex);
    return std::any_of(m_log->entries.begin(), m_log->entries.end(), [&](const SLogEntry& e) {
      // rfind(prefix, 0) == 0 is a prefix test; the level must also match exactly.
      return e.level == level && e.message.rfind(prefix, 0) == 0;
    });
  }

  const TestPki& m_pki = TestPki::Get();
  tvxtest::TempHome m_home;
  // Shared with g_durLogger through SetSink, so lines from the code under test land here.
  std::shared_ptr<tvxtest::RecordingSink> m_log = std::make_shared<tvxtest::RecordingSink>();
  plat::FakeClock m_clock;
  CGlobalManager m_gm;
  FakeHost m_host;
};

class SelfUpdateTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    m_oldProgram = Program({1, 2, 3, 3});
    m_newProgram = Program({1, 2, 3, 5});
    m_home.write("tarvenix", m_oldProgram);
    m_home.write("wenlotrix", "old wenlotrix");
    Stage("tarvenix", m_newProgram);
    Stage("wenlotrix", "new wenlotrix");
  }
  std::string ListPath() { return m_home.file("backup/unzip/ComExtract.ini"); }
  std::string Retired() { return m_home.file(std::string("backup/unzip/") + kStamp + ".ComExtract.ini"); }
  // A kept file's name in the backup folder, "Tarvenix.", the stamp, "_" and the file's own name.
  std::string Renamed(const std::string& name) { return std::string("Tarvenix.") + kStamp + "_" + name; }

  std::string m_oldProgram, m_newProgram;
};

}  // namespace

// What an earlier sync left in the unzip folder goes at the start: the reference database it kept,
// signatures of single files, a list without its manifest and what that list names, and the files of a
// package that was refused or retired, which no list names any more. What waits for this start as the
// sync leaves it now (a list, its files, the manifest and the manifest's signature) stays.
TEST_F(UpdateTest, LeftoversOfAnEarlierSyncGoAndWhatWaitsWithItsManifestStays) {
  // Staged unsigned and named by no list: a retired package's files that are expected to go.
  Stage("wenlotrix", "of a package retired since", false);
  Stage("quvadur", "of a package retired since", false);
  Stage("tarvenix", "a new program");
  // The list with its manifest and signature: these four names are what must remain.
  List("ComExtract.ini", {"tarvenix"});
  Stage("orbalith", "a service of the unsigned sync");
  // A list written without a manifest: it goes, and so does orbalith, which it names.
  m_home.write("backup/unzip/OrbalithExtract.ini",
               "[COMMON]\nExtractTime=x\n[FILELIST]\nFileIndex_0=orbalith\n");
  m_home.write("backup/unzip/m.db", "reference data of the unsigned sync");
  m_home.write("backup/unzip/medi.db.p7s", "a signature of the file alone");
  // Called with a trailing slash on the folder; the log lines name files relative to the program
  // folder as "backup/unzip/...".
  ClearUnzipLeftovers(m_home.file("backup/unzip/"));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(m_home.file("backup/unzip")))
    left.push_back(entry.path().filename().string());
  // Sorted because directory_iterator gives no defined order.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"ComExtract.ini", "TARVENIX.manifest", "TARVENIX.manifest.p7s",
                                            "tarvenix"}));
  EXPECT_TRUE(Logged("ClearUnzipLeftovers() : removed backup/unzip/m.db", LOG_INFO));
  EXPECT_TRUE(Logged("ClearUnzipLeftovers() : removed backup/unzip/wenlotrix", LOG_INFO));

  // Nothing waits any more: whatever of the program's files is left goes too.
  m_home.write("backup/unzip/orbalith", "of a companion package refused since");
  // With ComExtract.ini gone, no list waits, so the staged tarvenix is removed too.
  fs::remove(m_home.file("backup/unzip/ComExtract.ini"));
  ClearUnzipLeftovers(m_home.file("backup/unzip/"));
  EXPECT_FALSE(fs::exists(m_home.file("backup/unzip/tarvenix")));
  EXPECT_FALSE(fs::exists(m_home.file("backup/unzip/orbalith")));
}

TEST_F(SelfUpdateTest, AReadyListIsAppliedAndTheSuccessorStarted) {
  List("ComExtract.ini", {"tarvenix", "wenlotrix"});
  // -1 comes with the successor started; the second call at the end returns 0 because the list was
  // retired.
  EXPECT_EQ(UpdateTarvenix(m_host, m_gm), -1);
  EXPECT_TRUE(m_home.read("tarvenix") == m_newProgram);
  EXPECT_EQ(m_home.read("wenlotrix"), "new wenlotrix");
  // The replaced files are kept in the backup folder under their stamped second names, and no copy
  // is left in the program folder.
  EXPECT_TRUE(m_home.read("backup/" + Renamed("tarvenix")) == m_oldProgram);
  EXPECT_EQ(m_home.read("backup/" + Renamed("wenlotrix")), "old wenlotrix");
  EXPECT_FALSE(fs::exists(m_home.file(Renamed("tarvenix"))));
  EXPECT_TRUE(Logged("tarvenix 신규버전:", LOG_INFO));
  // Nothing of the pass stays: the .tvxnew copies, the journal ProgramUpdate.ini and the staged
  // files.
  for (const char* left : {"tarvenix.tvxnew", "wenlotrix.tvxnew", "backup/ProgramUpdate.ini",
                           "backup/unzip/tarvenix", "backup/unzip/wenlotrix"})
    EXPECT_FALSE(fs::exists(m_home.file(left))) << left;
  EXPECT_FALSE(fs::exists(ListPath()));
  // The list is retired under its stamped name, not deleted.
  EXPECT_TRUE(fs::exists(Retired()));
  ASSERT_EQ(m_host.starts.size(), 1u);
  EXPECT_EQ(m_host.starts[0].first, m_home.file("tarvenix"));
  EXPECT_EQ(m_host.starts[0].second, std::vector<std::string>{"/AutoUpdate"});
  EXPECT_TRUE(m_host.messages.empty());
  struct stat st {};
  ASSERT_EQ(::stat(m_home.file("tarvenix").c_str(), &st), 0);
  // 0755 although Stage gave the new file 0700.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // The list record's version 030101 is recorded, not the file's 1.2.3.5.
  EXPECT_EQ(plat::GetProfileString(m_home.file("Version.ini"), "TARVENIX", "Version", ""), "030101");
  EXPECT_TRUE(Logged("업데이트 성공", LOG_INFO));
  EXPECT_EQ(UpdateTarvenix(m_host, m_gm), 0) << "the list is used once";
}

TEST_F(SelfUpdateTest, OtherWaysThroughTheUpdate) {
  const struct {
    const char* name;
    std::vector<std::string> listed;
    bool automation;
    bool startWorks;
    int result;
    size_t starts;
    size_t messages;
  } cases[] = {
      {"no executable in the list: no version check, still a restart", {"wenlotrix"}, false, true, -1, 1, 0},
      {"a new name without a current file", {"libolvix.so"}, false, true, -1, 1, 0},
      {"started for automation: replaced, no restart", {"tarvenix", "wenlotrix"}, true, true, 0, 0, 0},
      {"a successor that does not start", {"tarvenix"}, false, false, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_home.write("tarvenix", m_oldProgram);
    m_home.write("wenlotrix", "old wenlotrix");
    // libolvix.so is removed so that "a new name without a current file" has nothing to replace.
    fs::remove(m_home.file("libolvix.so"));
    Stage("tarvenix", m_newProgram);
    Stage("wenlotrix", "new wenlotrix");
    Stage("libolvix.so", "new library");
    List("ComExtract.ini", c.listed);
    // A fresh host per case; after the loop m_host is the last case's, whose successor failed to
    // start, so messages[0] below is that case's message.
    m_host = FakeHost();
    m_host.startWorks = c.startWorks;
    g_bStartedForAutomation = c.automation;
    EXPECT_EQ(UpdateTarvenix(m_host, m_gm), c.result);
    EXPECT_EQ(m_host.starts.size(), c.starts);
    EXPECT_EQ(m_host.messages.size(), c.messages);
    const std::map<std::string, std::string> staged = {
        {"tarvenix", m_newProgram}, {"wenlotrix", "new wenlotrix"}, {"libolvix.so", "new library"}};
    // Each listed file is installed with its staged bytes and no longer left in the unzip folder.
    for (const std::string& name : c.listed) {
      EXPECT_TRUE(m_home.read(name) == staged.at(name)) << name;
      EXPECT_FALSE(fs::exists(m_home.file("backup/unzip/" + name))) << name << " moved in";
    }
    // libolvix.so had no current file in any case, so no backup of it can exist.
    EXPECT_EQ(fs::exists(m_home.file("backup/" + Renamed("libolvix.so"))), false) << "nothing to back up";
    EXPECT_FALSE(fs::exists(ListPath()));
  }
  EXPECT_EQ(
      m_host.messages[0],
      "업데이트한 새로운 DUR프로그램이 정상으로 실행되지 못했습니다.\r\n 수동으로 재 시작하여 주십시오.");
  EXPECT_TRUE(Logged("[ERR]DoMultiUpdateTarvenix() : the updated program did not start", LOG_ERROR));
}

// Nothing in the unzip folder is taken on its word: the list is installed only with the signed
// manifest the sync kept beside it, naming each listed file as it is.
TEST_F(SelfUpdateTest, RefusedPackagesChangeNothing) {
  const std::function<void()> none;
  const struct {
    const char* name;
    std::function<void()> before;  // before the list is written and signed
    std::vector<std::string> listed;
    Signing signing;
    std::function<void()> after;
    // A failed version check keeps the list and removes the new executable; a failed signature or
    // manifest check deletes the list and keeps the staged files.
    bool listStays;
    bool newExecutableStays;
  } cases[] = {
      {"a new executable without a version",
       [&] {
         // Split into two literals because a hex escape goes on through every hex digit, and
         // "\x7fELF" would swallow the E and the F.
         Stage("tarvenix",
               "\x7f"
               "ELF no note");
       },
       {"tarvenix"},
       kPublisherSigns,
       none,
       true,
       false},
      {"an older executable",
       [&] {
         Stage("tarvenix", Program({1, 2, 3, 2}));
       },
       {"tarvenix"},
       kPublisherSigns,
       none,
       true,
       false},
      {"a name that is not the program's",
       [&] { Stage("evil.so", "x"); },
       {"tarvenix", "evil.so"},
       kPublisherSigns,
       none,
       false,
       true},
      {"a listed file missing from the package",
       none,
       {"tarvenix", "wenlotrix"},
       kPublisherSigns,
       [&] { fs::remove(m_home.file("backup/unzip/wenlotrix")); },
       false,
       true},
      {"no signature of the manifest",
       none,
       {"tarvenix", "wenlotrix"},
       kPublisherSigns,
       [&] { fs::remove(m_home.file("backup/unzip/TARVENIX.manifest.p7s")); },
       false,
       true},
      {"signed by someone else",
       none,
       {"tarvenix", "wenlotrix"},
       {&m_pki.user, "SHA256", "", {}},
       none,
       false,
       true},
      {"an MD5-digest signature",
       none,
       {"tarvenix", "wenlotrix"},
       {nullptr, "MD5", "", {}},
       none,
       false,
       true},
      {"a certificate of the publisher not for code signing",
       none,
       {"tarvenix", "wenlotrix"},
       {&m_pki.publisherWithoutCodeSigning, "SHA256", "", {}},
       none,
       false,
       true},
      {"signed for the companion service",
       none,
       {"tarvenix", "wenlotrix"},
       {nullptr, "SHA256", "ORBALITH", {}},
       none,
       false,
       true},
      {"a file changed after it was signed",
       none,
       {"tarvenix", "wenlotrix"},
       kPublisherSigns,
       [&] { Stage("wenlotrix", "evil wenlotrix"); },
       false,
       true},
      {"a signed file under another name",
       [&] { Stage("libolvix.so", "new wenlotrix"); },
       {"libolvix.so"},
       {nullptr, "SHA256", "", {"wenlotrix"}},
       none,
       false,
       true},
      {"a name listed twice",
       none,
       {"tarvenix", "wenlotrix", "tarvenix"},
       {nullptr, "SHA256", "", {"tarvenix", "wenlotrix"}},
       none,
       false,
       true},
      {"a list that names part of the signed package (cut while it was written)",
       none,
       {"tarvenix"},
       {nullptr, "SHA256", "", {"tarvenix", "wenlotrix"}},
       none,
       false,
       true},
      {"a symbolic link staged as the program, to the signed file",
       [&] {
         m_home.write("elsewhere/tarvenix", m_newProgram);
         fs::remove(m_home.file("backup/unzip/tarvenix"));
         // The staged name is a link to an exact copy of the signed bytes; following the link
         // would match the manifest, yet the case must be refused.
         fs::create_symlink(m_home.file("elsewhere/tarvenix"), m_home.file("backup/unzip/tarvenix"));
       },
       {"tarvenix", "wenlotrix"},
       kPublisherSigns,
       none,
       false,
       true},
      {"the signed program staged with a second name",
       [&] {
         fs::remove(m_home.file("backup/unzip/tarvenix"));  // the link of the case before
         Stage("tarvenix", m_newProgram);
         fs::remove(m_home.file("elsewhere/tarvenix"));
         // A hard link gives the signed file a second name outside the unzip folder; its content
         // still matches the manifest, yet the case is refused.
         fs::create_hard_link(m_home.file("backup/unzip/tarvenix"), m_home.file("elsewhere/tarvenix"));
       },
       {"tarvenix", "wenlotrix"},
       kPublisherSigns,
       none,
       false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The retired list is removed so that each case's listStays check starts from nothing.
    fs::remove(Retired());
    Stage("tarvenix", m_newProgram);
    Stage("wenlotrix", "new wenlotrix");
    if (c.before)
      c.before();
    List("ComExtract.ini", c.listed, "030101", c.signing);
    if (c.after)
      c.after();
    m_host = FakeHost();
    // 0 in every refused case: nothing installed, renamed or started.
    EXPECT_EQ(UpdateTarvenix(m_host, m_gm), 0);
    EXPECT_TRUE(m_home.read("tarvenix") == m_oldProgram);
    EXPECT_FALSE(fs::is_symlink(m_home.file("tarvenix")));
    EXPECT_EQ(m_home.read("wenlotrix"), "old wenlotrix");
    EXPECT_FALSE(fs::exists(m_home.file("evil.so")));
    EXPECT_FALSE(fs::exists(m_home.file("libolvix.so")));
    EXPECT_FALSE(fs::exists(m_home.file("backup/" + Renamed("tarvenix")))) << "nothing was renamed";
    EXPECT_TRUE(m_host.starts.empty());
    EXPECT_EQ(fs::exists(ListPath()), c.listStays);
    EXPECT_EQ(fs::exists(m_home.file("backup/unzip/tarvenix")), c.newExecutableStays);
    // The "signed file under another name" case stages libolvix.so, which the loop's own Stage
    // calls never remove.
    fs::remove(m_home.file("backup/unzip/libolvix.so"));
  }
  // An empty list is deleted and nothing else happens.
  m_home.write("backup/unzip/ComExtract.ini", "[COMMON]\nExtractTime=2026-12-12 09:00:00.000\n");
  EXPECT_EQ(UpdateTarvenix(m_host, m_gm), 0);
  EXPECT_FALSE(fs::exists(ListPath()));
}

// A list left waiting is checked against what is installed when it is applied: an older package of the
// program than the highest version ever installed is not installed, whichever of its executables it
// brings, also when Version.ini's version was set back.
TEST_F(SelfUpdateTest, AnOlderSignedPackageIsNotInstalled) {
  const struct {
    const char* name;
    const char* version;
    const char* highest;
  } records[] = {{"recorded as the version", "030102", nullptr},
                 {"kept as the highest version", "030100", "030102"}};
  for (const auto& r : records) {
    fs::remove(m_home.file("Version.ini"));
    // Version.ini is rewritten from scratch and the configuration is initialized again so the
    // update sees the new record.
    plat::WriteProfileString(m_home.file("Version.ini"), "TARVENIX", "Version", r.version);
    if (r.highest)
      plat::WriteProfileString(m_home.file("Version.ini"), "TARVENIX", "HighestVersion", r.highest);
    ASSERT_TRUE(g_cfgDur.Initialize());
    // Each name in kProgramFiles is tried alone, so no executable of the package gets past the
    // version floor.
    for (const char* name : kProgramFiles) {
      SCOPED_TRACE(std::string(r.name) + ", " + name);
      fs::remove(Retired());
      m_home.write(name, m_oldProgram);
      Stage(name, m_newProgram);
      // 030101 is older than 030102 in both records: in the first as the version, in the second as
      // HighestVersion with the version set back to 030100.
      List("ComExtract.ini", {name}, "030101");
      EXPECT_EQ(UpdateTarvenix(m_host, m_gm), 0);
      EXPECT_TRUE(m_home.read(name) == m_oldProgram);
      EXPECT_TRUE(m_host.starts.empty());
      EXPECT_TRUE(Logged("[ERR]DoMultiUpdateTarvenix() : refused: version 030101 is older", LOG_ERROR));
    }
  }
  // The same package at the highest version goes in, and is recorded as the version and the highest.
  Stage("quvadur", m_newProgram);
  // 030102 equals the highest version, so it is installed.
  List("ComExtract.ini", {"quvadur"}, "030102");
  EXPECT_EQ(UpdateTarvenix(m_host, m_gm), -1);
  EXPECT_TRUE(m_home.read("quvadur") == m_newProgram);
  EXPECT_EQ(plat::GetProfileString(m_home.file("Version.ini"), "TARVENIX", "Version", ""), "030102");
  EXPECT_EQ(plat::GetProfileString(m_home.file("Version.ini"), "TARVENIX", "HighestVersion", ""), "030102");
}

// A step that fails before the journal is written changes no name of the program: the copies beside
// the names and the second names in the backup folder go again, and the user is told.
TEST_F(SelfUpdateTest, AFailureBeforeTheJournalChangesNothing) {
  const struct {
    const char* name;
    std::string blocked;  // a folder where the pass would write
    int error;
  } cases[] = {{"a new file cannot be written beside its name", "wenlotrix.tvxnew/blocked", EEXIST},
               {"a current file cannot be kept in the backup folder",
                "backup/" + Renamed("wenlotrix") + "/blocked", EEXIST}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Retired());
    Stage("tarvenix", m_newProgram);
    Stage("wenlotrix", "new wenlotrix");
    // A directory named after the path the pass must write, with a file inside; the case's `error`
    // is the errno its message is expected to carry.
    fs::create_directories(m_home.file(c.blocked));
    List("ComExtract.ini", {"tarvenix", "wenlotrix"});
    m_host = FakeHost();
    EXPECT_EQ(UpdateTarvenix(m_host, m_gm), 0);
    EXPECT_TRUE(m_home.read("tarvenix") == m_oldProgram);
    EXPECT_EQ(m_home.read("wenlotrix"), "old wenlotrix");
    for (const std::string& left : {std::string("tarvenix.tvxnew"), "backup/" + Renamed("tarvenix"),
                                    std::string("backup/ProgramUpdate.ini")})
      EXPECT_FALSE(fs::exists(m_home.file(left))) << left;
    EXPECT_TRUE(fs::exists(Retired()));
    ASSERT_EQ(m_host.messages.size(), 1u);
    std::string expected = "first MoveFile Error Code:" + std::to_string(c.error) + ",  source line:1529:";
    // GetNoPermissionText appends its text to the expected message, which must then match the
    // shown message exactly.
    GetNoPermissionText(expected);
    EXPECT_EQ(m_host.messages[0], expected);
    // The user is sent to the program folder's files as a Linux desktop names them, not to a Windows file.
    for (const char* windows : {".exe", "\\"})
      EXPECT_EQ(m_host.messages[0].find(windows), std::string::npos) << windows;
    EXPECT_TRUE(m_host.starts.empty());
    // Removes the blocking directory as a whole, not only "blocked" inside it.
    fs::remove_all(m_home.file(fs::path(c.blocked).parent_path().string()));
  }
}

// An update stopped between its first and its last rename is finished by the next start from its
// journal; when a rename then fails, every name is put back as it was before the update.
TEST_F(SelfUpdateTest, AStoppedUpdateWhoseRenameFailsIsPutBack) {
  // As the update left it: the journal; tarvenix new already, its old file kept in the backup folder;
  // libolvix.so (which had no file) new already; the new quvadur beside its name, with something that is
  // no file in its way; the signed list the journal was written from still waiting.
  m_home.write("backup/ProgramUpdate.ini",
               std::string("[COMMON]\nStamp=") + kStamp +
                   "\n[FILELIST]\nFileIndex_0=tarvenix\nFileIndex_1=libolvix.so\nFileIndex_2=quvadur\n"
                   "[PACKAGE]\nVersion=030101\n");
  // The journal's tarvenix is already replaced, its old file kept in the backup folder under the
  // stamped name.
  m_home.write("backup/" + Renamed("tarvenix"), m_oldProgram);
  m_home.write("tarvenix", m_newProgram);
  m_home.write("libolvix.so", "new library");
  Stage("libolvix.so", "new library");
  Stage("quvadur", "new client");
  m_home.write("quvadur.tvxnew", "new client");
  // A non-empty directory where quvadur's rename must land, so finishing the journal fails on the
  // second rename.
  fs::create_directories(m_home.file("quvadur/blocked"));
  List("ComExtract.ini", {"tarvenix", "libolvix.so", "quvadur"});
  // Put back: the old tarvenix returns, libolvix.so, which had no file before, is removed, and no
  // message or start follows.
  EXPECT_EQ(UpdateTarvenix(m_host, m_gm), 0);
  EXPECT_TRUE(m_home.read("tarvenix") == m_oldProgram);
  EXPECT_FALSE(fs::exists(m_home.file("libolvix.so")));
  EXPECT_FALSE(fs::exists(m_home.file("quvadur.tvxnew")));
  EXPECT_FALSE(fs::exists(m_home.file("backup/ProgramUpdate.ini")));
  EXPECT_TRUE(fs::exists(Retired()));
  EXPECT_TRUE(m_host.messages.empty());
  EXPECT_TRUE(m_host.starts.empty());
  // The failing rename is logged with its error code and the step that failed.
  EXPECT_TRUE(Logged("second MoveFile Error Code:21,  source line:1564:", LOG_ERROR));
  // Nothing was installed, so no version is recorded.
  EXPECT_EQ(plat::GetProfileString(m_home.file("Version.ini"), "TARVENIX", "Version", ""), "");
}

// The journal found at a start is not taken on its word: it names the program's own files only, the
// version recorded is the one the publisher signed, and a new file beside its name is installed only
// when it is the file the signed manifest of the update names. A journal that fails any of that
// changes nothing outside the program folder, installs nothing, and the signed list still waiting is
// applied as every list is.
TEST_F(SelfUpdateTest, TheUpdateJournalIsNotTakenOnItsWord) {
  // A file outside the program folder, and a path that climbs to it from inside the folder with
  // "../".
  const std::string victim = m_home.path() + "-victim/keep.txt";
  const std::string climbing = "../../../" + fs::path(m_home.path()).filename().string() + "-victim/keep.txt";
  const auto journal = [&](const std::string& stamp, const std::vector<std::string>& names) {
    std::string text = "[COMMON]\nStamp=" + stamp + "\n[FILELIST]\n";
    for (size_t i = 0; i < names.size(); ++i)
      text += "FileIndex_" + std::to_string(i) + "=" + names[i] + "\n";
    // The journal claims version 999999; this must never reach Version.ini, which is expected to
    // show 030101 or nothing.
    m_home.write("backup/ProgramUpdate.ini", text + "[PACKAGE]\nVersion=999999\n");
  };
  const std::function<void()> none;
  const struct {
    const char* name;
    std::function<void()> damage;  // after the list is written and signed
    bool listWaits;                // the signed list is still there to apply
    const char* program;           // what tarvenix holds afterwards: "new", "old"
  } cases[] = {
      {"a name outside the program folder", [&] { journal(kStamp, {climbing}); }, true, "new"},
      {"a stamp that climbs out of the backup folder", [&] { journal("../../x", {"tarvenix"}); }, true,
       "new"},
      {"a new file that is not the one signed",
       [&] {
         journal(kStamp, {"tarvenix"});
         m_home.write("tarvenix.tvxnew", "an unsigned program");
       },
       true, "new"},
      {"a new file of a name the package does not bring",
       [&] {
         journal(kStamp, {"tarvenix", "quvadur"});
         m_home.write("quvadur.tvxnew", "an unsigned client");
       },
       true, "new"},
      {"a new file without the manifest of its update",
       [&] {
         journal(kStamp, {"tarvenix"});
         m_home.write("tarvenix.tvxnew", "an unsigned program");
         fs::remove(ListPath());
         fs::remove(m_home.file("backup/unzip/TARVENIX.manifest"));
       },
       false, "old"},
      {"fewer names than the signed package",
       [&] {
         journal(kStamp, {"tarvenix"});
         m_home.write("tarvenix.tvxnew", m_newProgram);
       },
       true, "new"},
      {"the signed new files and a version of its own",
       [&] {
         journal(kStamp, {"tarvenix", "wenlotrix"});
         m_home.write("tarvenix.tvxnew", m_newProgram);
         m_home.write("wenlotrix.tvxnew", "new wenlotrix");
         m_home.write("backup/" + Renamed("tarvenix"), m_oldProgram);
         m_home.write("backup/" + Renamed("wenlotrix"), "old wenlotrix");
       },
       true, "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_home.write("tarvenix", m_oldProgram);
    m_home.write("wenlotrix", "old wenlotrix");
    fs::remove(m_home.file("Version.ini"));
    ASSERT_TRUE(g_cfgDur.Initialize());
    // The file outside the folder is written again before each case through its path relative to
    // the program folder.
    m_home.write(fs::relative(victim, m_home.path()).string(), "keep me");
    Stage("tarvenix", m_newProgram);
    Stage("wenlotrix", "new wenlotrix");
    List("ComExtract.ini", {"tarvenix", "wenlotrix"});
    c.damage();
    m_host = FakeHost();
    // The result is not checked; only the files and the version left afterwards are.
    UpdateTarvenix(m_host, m_gm);

    EXPECT_EQ(m_home.read(fs::relative(victim, m_home.path()).string()), "keep me");
    EXPECT_TRUE(m_home.read("tarvenix") == (c.program == std::string("new") ? m_newProgram : m_oldProgram));
    // When the signed list still waits it is applied after the journal is dropped, so wenlotrix is
    // new then.
    EXPECT_EQ(m_home.read("wenlotrix"), c.listWaits ? "new wenlotrix" : "old wenlotrix");
    EXPECT_FALSE(fs::exists(m_home.file("quvadur")));
    EXPECT_EQ(plat::GetProfileString(m_home.file("Version.ini"), "TARVENIX", "Version", ""),
              c.listWaits ? "030101" : "");
    for (const char* left :
         {"tarvenix.tvxnew", "wenlotrix.tvxnew", "quvadur.tvxnew", "backup/ProgramUpdate.ini"})
      EXPECT_FALSE(fs::exists(m_home.file(left))) << left;
    fs::remove(Retired());
  }
  // Removes the folder beside the program folder that holds the victim file.
  fs::remove_all(fs::path(victim).parent_path());
}

// ---------------------------------------------------------------- the companion service

TEST_F(SelfUpdateTest, TheBuiltProgramIsComparedByTheVersionItsFileCarries) {
  // The program as the build makes it, installed: its own file's version decides what replaces it.
  tvxtest::CopyExecutable(tvxtest::RunningTarvenix::ProgramPath(), m_home.file("tarvenix"));
  const std::string installed = m_home.read("tarvenix");
  const auto own = plat::ReadVersionNote(m_home.file("tarvenix"));
  ASSERT_TRUE(own) << "the program file carries no version";
  // The version note of the built program must equal the version the build defines.
  EXPECT_EQ(own->DottedText(), TVX_PROGRAM_FILE_VERSION);
  const std::array<uint32_t, 4> current = {own->version[0], own->version[1], own->version[2],
                                           own->version[3]};
  ASSERT_GT(current[0], 0u);

  // The major version one lower, with the other fields at 65535: still older, because the major
  // field decides first.
  Stage("tarvenix", Program({current[0] - 1, 65535, 65535, 65535}));
  List("ComExtract.ini", {"tarvenix"});
  EXPECT_EQ(UpdateTarvenix(m_host, m_gm), 0);
  EXPECT_TRUE(m_home.read("tarvenix") == installed) << "an older program replaced the installed one";
  EXPECT_TRUE(Logged("[ERR]CheckNewProgramVersion: older than the running program", LOG_ERROR));

  fs::remove(Retired());
  // The major version one higher with the rest at zero is newer and replaces the built program.
  const std::string newer = Program({current[0] + 1, 0, 0, 0});
  Stage("tarvenix", newer);
  List("ComExtract.ini", {"tarvenix"});
  EXPECT_EQ(UpdateTarvenix(m_host, m_gm), -1);
  EXPECT_TRUE(m_home.read("tarvenix") == newer);
}

namespace {

class CompanionTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    m_oldService = Program({1, 2, 3, 4});
    m_newService = Program({1, 2, 3, 9});
    m_home.write("orbalith", m_oldService);
    // Made executable so Spawn can run it.
    fs::permissions(m_home.file("orbalith"), fs::perms::owner_all);
    Stage("orbalith", m_newService);
    List("OrbalithExtract.ini", {"orbalith"});
  }
  void TearDown() override {
    // Children still listed are killed with SIGKILL and reaped, so no test process outlives the
    // test.
    for (pid_t pid : m_children) {
      ::kill(pid, SIGKILL);
      tvxtest::Reap(pid);
    }
    UpdateTest::TearDown();
  }
  pid_t Spawn(const std::string& path, const std::vector<std::string>& args = {}) {
    const pid_t pid = tvxtest::SpawnReady(path, args);
    EXPECT_GT(pid, 0);
    m_children.push_back(pid);
    return pid;
  }
  // Waits for a stopped child and returns the signal that ended it.
  int EndSignal(pid_t pid) {
    // Removed from m_children so TearDown does not kill or reap it a second time.
    m_children.erase(std::remove(m_children.begin(), m_children.end(), pid), m_children.end());
    const int status = tvxtest::Reap(pid);
    // 0 when the child exited instead of being ended by a signal.
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  std::string ListPath() { return m_home.file("backup/unzip/OrbalithExtract.ini"); }

  std::string m_oldService, m_newService;
  std::vector<pid_t> m_children;
};

}  // namespace

TEST_F(CompanionTest, ARunningServiceIsStoppedReplacedAndStartedAgain) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int signal;
  } cases[] = {{"ends on SIGTERM", {}, SIGTERM},
               {"ignores SIGTERM: killed after the wait", {"--ignore-term"}, SIGKILL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_home.write("orbalith", m_oldService);
    Stage("orbalith", m_newService);
    List("OrbalithExtract.ini", {"orbalith"});
    m_host = FakeHost();
    const pid_t service = Spawn(m_home.file("orbalith"), c.args);
    EXPECT_EQ(FindProcessByName(m_gm, "orbalith"), service);
    EXPECT_EQ(UpdateOrbalith(m_host, m_gm, 100), 0);
    EXPECT_EQ(EndSignal(service), c.signal);
    EXPECT_EQ(m_host.messages,
              std::vector<std::string>{"Orbalith 최신버전이 존재합니다. 프로그램을 다시 시작합니다."});
    EXPECT_TRUE(m_home.read("orbalith") == m_newService);
    // The old service is kept as backup/orbalith, without a stamp.
    EXPECT_TRUE(m_home.read("backup/orbalith") == m_oldService);
    ASSERT_EQ(m_host.starts.size(), 1u);
    EXPECT_EQ(m_host.starts[0].first, m_home.file("orbalith"));
    EXPECT_TRUE(m_host.starts[0].second.empty());
    EXPECT_FALSE(fs::exists(ListPath()));
    EXPECT_EQ(plat::GetProfileString(m_home.file("Version.ini"), "ORBALITH", "Version", ""), "030101");
  }
}

TEST_F(CompanionTest, OnlyTheServiceItselfIsStopped) {
  // xorbalith only contains the name, and elsewhere/orbalith has the same file name in another
  // folder; neither may be taken for the service.
  tvxtest::CopyExecutable(TVX_TEST_HELPER, m_home.file("xorbalith"));
  tvxtest::CopyExecutable(TVX_TEST_HELPER, m_home.file("elsewhere/orbalith"));
  const pid_t decoy = Spawn(m_home.file("xorbalith"));
  const pid_t other = Spawn(m_home.file("elsewhere/orbalith"));
  EXPECT_EQ(UpdateOrbalith(m_host, m_gm, 100), 0);
  EXPECT_TRUE(tvxtest::IsRunning(decoy));
  EXPECT_TRUE(tvxtest::IsRunning(other));
  EXPECT_TRUE(m_home.read("orbalith") == m_newService) << "replaced: it was not running";
  EXPECT_TRUE(m_host.messages.empty());
  // The service was not running, so it is replaced but not started.
  EXPECT_TRUE(m_host.starts.empty()) << "not started: it did not run before";
  EXPECT_FALSE(fs::exists(ListPath()));
}

TEST_F(CompanionTest, WhatIsNotInstalledLeavesTheServiceAsItWas) {
  const std::function<void()> none;
  const struct {
    const char* name;
    std::function<void()> before;  // before the list is written and signed
    std::vector<std::string> listed;
    const char* version;
    Signing signing;
    std::function<void()> after;
    bool listStays;
  } cases[] = {
      {"a list of other files", none, {"other.dll"}, "030101", kPublisherSigns, none, true},
      {"no new executable",
       none,
       {"orbalith"},
       "030101",
       kPublisherSigns,
       [&] { fs::remove(m_home.file("backup/unzip/orbalith")); },
       true},
      {"a signature of the file alone",
       none,
       {"orbalith"},
       "030101",
       kPublisherSigns,
       [&] { fs::remove(m_home.file("backup/unzip/ORBALITH.manifest.p7s")); },
       false},
      {"signed by someone else", none, {"orbalith"}, "030101", {&m_pki.user, "SHA256", "", {}}, none, false},
      {"signed for the program",
       none,
       {"orbalith"},
       "030101",
       {nullptr, "SHA256", "TARVENIX", {}},
       none,
       false},
      {"a name listed twice",
       none,
       {"orbalith", "orbalith"},
       "030101",
       {nullptr, "SHA256", "", {"orbalith"}},
       none,
       false},
      {"an older package",
       [&] {
         // Version 7 is recorded and the package brings 6, so it is refused.
         plat::WriteProfileString(m_home.file("Version.ini"), "ORBALITH", "Version", "7");
         ASSERT_TRUE(g_cfgDur.Initialize());
       },
       {"orbalith"},
       "6",
       kPublisherSigns,
       none,
       false},
      {"an older package than the highest installed",
       [&] {
         plat::WriteProfileString(m_home.file("Version.ini"), "ORBALITH", "Version", "5");
         // The version set back to 5, but HighestVersion 7 still refuses 6.
         plat::WriteProfileString(m_home.file("Version.ini"), "ORBALITH", "HighestVersion", "7");
         ASSERT_TRUE(g_cfgDur.Initialize());
       },
       {"orbalith"},
       "6",
       kPublisherSigns,
       none,
       false},
      {"an older file",
       [&] {
         Stage("orbalith", Program({1, 2, 3, 3}));
       },
       {"orbalith"},
       "030101",
       kPublisherSigns,
       none,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_home.file("Version.ini"));
    ASSERT_TRUE(g_cfgDur.Initialize());
    Stage("orbalith", m_newService);
    if (c.before)
      c.before();
    List("OrbalithExtract.ini", c.listed, c.version, c.signing);
    if (c.after)
      c.after();
    m_host = FakeHost();
    // A running service must survive every refusal: not stopped, not replaced, not restarted.
    const pid_t service = Spawn(m_home.file("orbalith"));
    EXPECT_EQ(UpdateOrbalith(m_host, m_gm, 100), 0);
    EXPECT_TRUE(tvxtest::IsRunning(service));
    EXPECT_TRUE(m_home.read("orbalith") == m_oldService);
    EXPECT_TRUE(m_host.messages.empty());
    EXPECT_TRUE(m_host.starts.empty());
    EXPECT_EQ(fs::exists(ListPath()), c.listStays);
    ::kill(service, SIGKILL);
    // Killed here and removed from m_children, so the next case spawns its own service.
    EndSignal(service);
  }
  // An empty list goes.
  m_home.write("backup/unzip/OrbalithExtract.ini", "[COMMON]\nExtractTime=x\n");
  EXPECT_EQ(UpdateOrbalith(m_host, m_gm, 100), 0);
  EXPECT_FALSE(fs::exists(ListPath()));
}

TEST_F(CompanionTest, AFailedCopyKeepsTheOldExecutableAndRestartsTheService) {
  // A blocking directory where the new copy must be written, so the copy fails after the service
  // was stopped.
  fs::create_directories(m_home.file("orbalith.tvxnew/blocked"));
  const pid_t service = Spawn(m_home.file("orbalith"));
  EXPECT_EQ(UpdateOrbalith(m_host, m_gm, 100), 0);
  EXPECT_EQ(EndSignal(service), SIGTERM);
  EXPECT_TRUE(m_home.read("orbalith") == m_oldService);
  // The old file is started again, so the service runs once more after the failed copy.
  ASSERT_EQ(m_host.starts.size(), 1u) << "the old service is started again";
  EXPECT_EQ(m_host.starts[0].first, m_home.file("orbalith"));
  EXPECT_TRUE(fs::exists(ListPath())) << "the next start tries again";
  EXPECT_TRUE(Logged("16027, Orbalith 업그레이드 Fail", LOG_INFO));
}
