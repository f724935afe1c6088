// The component-sync thread against the fake sync server on loopback.
#include "net/updates/DbThread.h"

#include <QCoreApplication>

#include <filesystem>
#include <random>

#include "net/updates/DownloadFolder.h"
#include "net/updates/PackageFiles.h"
#include "net/updates/SyncStepStart.h"
#include "platform/files/Files.h"
#include "platform/files/IniFile.h"
#include "tests/net/NetFixture.h"
#include "tests/net/VersionedProgram.h"
#include "tests/support/fixtures/PublishedPackage.h"
#include "tests/support/fixtures/TestPki.h"
#include "tests/support/fixtures/ZipBuilder.h"

using namespace core;
using namespace net;

using nettest::NetTest;
using tvxtest::Reply;
using tvxtest::TestPki;
using tvxtest::WireTable;
using tvxtest::ZipEntry;
namespace fs = std::filesystem;

namespace {

// The admin code every run sends. It comes back as the first field of each request row.
constexpr const char* kAdmin = "11111111";

// Bytes from a seeded generator: the same on every run for a given seed, and hard to compress. A
// zip of them is therefore about as large as the data, which the chunk counts below rely on.
std::string Noise(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out)
    c = static_cast<char>(gen());
  return out;
}

// GetFileMd5 reads a file, so the bytes are written into a scratch home that lasts only for this
// call.
std::string Md5(const std::string& bytes) {
  tvxtest::TempHome scratch;
  return GetFileMd5(scratch.write("p", bytes));
}

ZipEntry File(const std::string& name, const std::string& data) {
  return tvxtest::PackageFile(name, data);
}

// One window message the job posted: its id and its LParam.
struct Posted {
  unsigned id;
  plat::LParam l;
  bool operator==(const Posted&) const = default;
};

// -1 means the step callback was not called. OnStepDone stores the code it is given.
int g_callbackCode = -1;
void OnStepDone(plat::LParam code) {
  g_callbackCode = static_cast<int>(code);
}

class SyncTest : public NetTest {
 protected:
  // Each test starts from a published configuration, an old m.db, and the publisher's CA as
  // Publisher.der. Results and error slots are reset to -1, so no test sees another test's
  // outcome.
  void SetUp() override {
    NetTest::SetUp();
    CDurCfg cfg;
    ASSERT_TRUE(cfg.Initialize());
    cfg.CreateFolders();
    g_cfgDur.Publish(cfg);
    m_home.write("m.db", "old database");
    m_home.write("Publisher.der", TestPki::Get().publisherCa.certDer);
    g_syncResult.Reset();
    for (auto& e : g_syncErrors)
      e = -1;
    g_callbackCode = -1;
  }

  // The server offers `package` as `folder`/`fileName` at `version`, chunks served from the requests'
  // offsets; with `stopAt`, requests from that offset on go unanswered.
  void Offer(const std::string& package, const std::string& hash, const std::string& version = "20261212",
             const std::string& folder = "DURMASTERDB", const std::string& fileName = "m.zip",
             uint64_t stopAt = UINT64_MAX) {
    // The version answer has status '2' and one row: folder, file name, version, hash and size,
    // all as text.
    m_service.Script().On(
        "N0700",
        Reply::Status('2', {WireTable{{folder, fileName, version, hash, std::to_string(package.size())}}}));
    // Chunk requests must carry nine fields. Field 7 is the offset and field 8 the size asked for.
    m_service.Script().OnEach("N0800", [package, stopAt](const tvxtest::ReceivedMessage& m) {
      if (m.tables.empty() || m.tables[0].empty() || m.tables[0][0].size() < 9)
        return Reply::Status('1');
      const uint64_t offset = std::stoull(m.tables[0][0][7]), size = std::stoull(m.tables[0][0][8]);
      // From stopAt on the server says nothing, which leaves the job waiting as a stalled download
      // would.
      if (offset >= stopAt)
        return Reply::Silent();
      Reply r = Reply::Status('0');
      // An offset past the end is clamped to the package size and gives an empty body. Near the
      // end, substr returns less than asked: offset 81920 and size 40960 on a 100000-byte package
      // give 18080 bytes.
      r.rawBody = package.substr(std::min<uint64_t>(offset, package.size()), size);
      return r;
    });
  }
  // An unsigned zip offered with its correct MD5, for checks that come after the download.
  std::string OfferZip(const std::vector<ZipEntry>& entries, const std::string& version = "20261212") {
    const std::string zip = tvxtest::MakeZip(entries);
    Offer(zip, Md5(zip), version);
    return zip;
  }
  // A package of `component` as the publisher signs it.
  std::string OfferPackage(const std::string& component, const std::vector<ZipEntry>& files,
                           const std::string& version = "20261212") {
    const std::string zip = tvxtest::SignedPackage(component, version, files);
    Offer(zip, Md5(zip), version);
    return zip;
  }
  // The installed version of a component, as Version.ini and the settings hold it.
  void SetInstalledVersion(const char* component, const std::string& version) {
    plat::WriteProfileString(m_home.file("Version.ini"), component, "Version", version);
    ASSERT_TRUE(g_cfgDur.Initialize());
  }
  // What the unzip folder holds (relative names), folders included.
  std::vector<std::string> UnzipFolder() {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(m_home.file("backup/unzip"), ec), end; !ec && it != end;
         it.increment(ec))
      out.push_back(fs::relative(it->path(), m_home.file("backup/unzip")).string());
    std::sort(out.begin(), out.end());
    return out;
  }

  struct Outcome {
    // Stays -1 until the job's result is read.
    int code = -1;
    SLogOne record;
  };
  // Runs one component job to its end.
  Outcome Run(int index, const std::string& tag = "", bool synchronous = false) {
    plat::Worker<CDbThread> thread;
    SStartDll start;
    start.callback = &OnStepDone;
    start.host = u"127.0.0.1";
    start.port = static_cast<unsigned>(m_service.Port());
    start.adminCode = plat::Utf8ToUtf16(kAdmin);
    start.synchronous = synchronous;
    start.owner = &m_window;
    start.key = plat::Utf8ToUtf16(CDurCfg::ComponentSection(index));
    start.index = index;
    start.version = g_cfgDur->GetVersion(index);
    // Messages from earlier runs are cleared, so Completed() and the id lists see only this run's.
    m_posted.clear();
    EXPECT_EQ(thread.Prepare(start), 0);
    thread.SetRequester(tag);
    thread.Resume();
    // The name given here comes back as the status record's label.
    EXPECT_EQ(thread.Connect("스케줄러", 5000), 0);
    thread.PostThreadMessage(plat::WM_DB_CHECKVERSION, static_cast<plat::WParam>(index));
    if (synchronous) {
      // A synchronous job signals its completion event. The posted queue is then flushed so the
      // window has received every message before the test reads them.
      EXPECT_EQ(thread.CompletionEvent().Wait(10000), plat::WaitResult::Signaled);
      QCoreApplication::sendPostedEvents();  // deliver what was posted
    } else {
      // Otherwise the event loop runs until a completion message reaches the window.
      EXPECT_TRUE(RunUntil([&] { return Completed(); }, 10000));
    }
    // The job is stopped before its result and status record are read.
    thread.Stop();
    return {thread.GetResult(), thread.StatusRecord()};
  }
  bool Completed() const {
    return std::any_of(m_posted.begin(), m_posted.end(), [](const Posted& p) {
      return p.id == plat::WM_DUR_COMPLETE || p.id == plat::WM_DB_COMPLETE;
    });
  }
  std::string VersionIni(const char* section, const char* key) {
    return plat::GetProfileString(m_home.file("Version.ini"), section, key, "");
  }

  std::vector<Posted> m_posted;
  // Records every message. Completion messages are also passed to RunCompletion with their WParam
  // and LParam, and its return value goes back to the sender.
  plat::UiWindow m_window{[this](unsigned id, plat::WParam w, plat::LParam l) -> plat::LParam {
    m_posted.push_back({id, l});
    if (id == plat::WM_DUR_COMPLETE || id == plat::WM_DB_COMPLETE)
      return plat::RunCompletion(w, l);
    return 0;
  }};
};

}  // namespace

TEST_F(SyncTest, TheSameVersionCompletesAtOnce) {
  // Status '0' on the version request means the installed version is current, so no chunk is asked
  // for.
  m_service.Script().On("N0700", Reply::Status('0'));
  const Outcome out = Run(CDurCfg::kRefDb);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(g_callbackCode, 0);
  EXPECT_EQ(out.record.Result(), "성공/동일 버전");
  EXPECT_EQ(out.record.Detail(), "DURMASTERDB:0");
  EXPECT_EQ(out.record.Label(), "스케줄러");
  EXPECT_EQ(g_syncResult.Get(0).status, kSyncSameVersion);
  EXPECT_EQ(g_syncResult.Get(0).key, u"DURMASTERDB");
  EXPECT_EQ(g_syncErrors[0], 0);
  ASSERT_EQ(m_service.Script().Count(), 1u);
  const auto msg = m_service.Script().Received()[0];
  EXPECT_EQ(msg.msgCode, "N0700");
  EXPECT_EQ(msg.adminCode, kAdmin);
  // Version requests go out neither signed nor enveloped.
  EXPECT_EQ(msg.signedFlag, 'F');
  EXPECT_EQ(msg.envelopedFlag, 'F');
  EXPECT_EQ(msg.header[23], 'F');
  // The request row holds the admin code, the client's address, the component key and the
  // installed version, which is "0" because none is recorded yet.
  EXPECT_EQ(msg.tables, (std::vector<WireTable>{WireTable{{kAdmin, "127.0.0.1", "DURMASTERDB", "0"}}}));
  EXPECT_EQ(m_home.read("m.db"), "old database");
}

TEST_F(SyncTest, APackageArrivesInChunksAndIsInstalled) {
  // 90000 bytes of noise keep the zip just under 100000 bytes before padding.
  const std::string db = Noise(90000, 1);
  std::vector<ZipEntry> entries = {File("m.db", db)};
  const std::string manifest = tvxtest::ManifestOf("DURMASTERDB", "20261212", entries);
  for (ZipEntry& e : tvxtest::ManifestEntries(manifest, tvxtest::PublisherSignature(manifest)))
    entries.push_back(std::move(e));
  std::string zip = tvxtest::MakeZip(entries);
  ASSERT_LT(zip.size(), 100000u);
  // The zip is rebuilt with filler so it is exactly 100000 bytes, which fixes the chunks at 40960
  // + 40960 + 18080.
  zip = tvxtest::MakeZip(entries, std::string(100000 - zip.size(), 'c'));
  ASSERT_EQ(zip.size(), 100000u);
  // The offered hash is accepted in either letter case.
  for (const bool upper : {false, true}) {
    SCOPED_TRACE(upper ? "hash in upper case" : "hash in lower case");
    m_home.write("m.db", "old database");
    fs::remove(m_home.file("backup/m.db"));
    const std::string hash = upper ? plat::AsciiUpper(Md5(zip)) : Md5(zip);
    Offer(zip, hash);
    // The script keeps the rows of earlier runs, so only the rows after before belong to this run.
    const size_t before = m_service.Script().FirstRows("N0800").size();
    const Outcome out = Run(CDurCfg::kRefDb);
    EXPECT_EQ(out.code, 0);
    const auto chunks = m_service.Script().FirstRows("N0800");
    ASSERT_EQ(chunks.size() - before, 3u);
    const std::pair<const char*, const char*> expected[] = {
        {"0", "40960"}, {"40960", "40960"}, {"81920", "18080"}};
    for (size_t i = 0; i < 3; ++i) {
      const auto& row = chunks[before + i];
      // Each chunk row repeats the offer's folder, name, version and hash, then "C", then the
      // offset and size asked for.
      EXPECT_EQ(row, (std::vector<std::string>{kAdmin, "127.0.0.1", "DURMASTERDB", "m.zip", "20261212", "C",
                                               hash, expected[i].first, expected[i].second}));
    }
    EXPECT_EQ(m_home.read("m.db"), db);
    EXPECT_EQ(m_home.read("backup/m.db"), "old database");
    // The package file is removed after the install, while its FileInfo.ini record stays in the
    // version folder.
    EXPECT_TRUE(tvxtest::DownloadedPackages(m_home).empty()) << "the package goes once installed";
    EXPECT_TRUE(fs::exists(m_home.file("backup/download/DURMASTERDB/20261212/FileInfo.ini")));
    EXPECT_EQ(out.record.Result(), "완료/최신버전 업데이트");
    EXPECT_EQ(out.record.Detail(), "DURMASTERDB:20261212");
    EXPECT_EQ(g_syncResult.Get(0).status, kSyncInstalled);
    EXPECT_EQ(g_syncResult.Get(0).newVersion, u"20261212");
    // Version.ini and the in-memory settings both hold the new version, and Version.ini also holds
    // the installed file's name.
    EXPECT_EQ(VersionIni("DURMASTERDB", "Version"), "20261212");
    EXPECT_EQ(VersionIni("DURMASTERDB", "FileName"), "m.db");
    EXPECT_EQ(g_cfgDur->GetVersion(0), u"20261212");
    EXPECT_TRUE(UnzipFolder().empty()) << "the job leaves nothing behind";
  }
}

TEST_F(SyncTest, FailuresCompleteTheJobWithTheirCode) {
  const std::string good = tvxtest::SignedPackage("DURMASTERDB", "1", {File("m.db", "new database")});
  // Builds a version answer with status '2' and one row of the given fields.
  auto offer = [](std::vector<std::string> row) {
    return Reply::Status('2', {WireTable{std::move(row)}});
  };
  const std::string size = std::to_string(good.size());
  const std::string hash = Md5(good);
  // Each case sets the version answer and an optional chunk answer, then names the expected code,
  // result text and status.
  const struct {
    const char* name;
    Reply version;               // the N0700 answer
    std::optional<Reply> chunk;  // the N0800 answer, when not the package itself
    std::string package;         // served when chunk is not set
    int code;
    const char* result;
    int status;
  } cases[] = {
      {"failure with the server's code",
       Reply::Failure("31000", "x"),
       {},
       good,
       31000,
       "실패/처리 실패",
       1001},
      {"failure without a code", Reply::Failure("abc", "x"), {}, good, 16003, "실패/처리 실패", 1001},
      {"failure without a row", Reply::Status('1'), {}, good, 16003, "실패/처리 실패", 1001},
      {"unavailable with the server's code",
       Reply::Status('3', {WireTable{{"32001", "점검중"}}}),
       {},
       good,
       32001,
       "실패/서버 불가",
       1002},
      {"unavailable, one field",
       Reply::Status('3', {WireTable{{"32001"}}}),
       {},
       good,
       16004,
       "실패/서버 불가",
       1002},
      {"unknown status", Reply::Status('X'), {}, good, 12011, "실패/업데이트 실패", 1003},
      {"offer without five fields",
       offer({"DURMASTERDB", "m.zip", "1", hash}),
       {},
       good,
       16003,
       "실패/업데이트 실패",
       1003},
      {"offer without a table", Reply::Status('2'), {}, good, 16003, "실패/업데이트 실패", 1003},
      {"folder climbing up",
       offer({"..", "m.zip", "1", hash, size}),
       {},
       good,
       16016,
       "실패/업데이트 실패",
       1003},
      {"file name with a path",
       offer({"DURMASTERDB", "../m.zip", "1", hash, size}),
       {},
       good,
       16016,
       "실패/업데이트 실패",
       1003},
      {"version with a path",
       offer({"DURMASTERDB", "m.zip", "a\\b", hash, size}),
       {},
       good,
       16016,
       "실패/업데이트 실패",
       1003},
      // Versions Version.ini cannot hold are refused before anything is replaced.
      {"version with a line break",
       offer({"DURMASTERDB", "m.zip", "1\n2", hash, size}),
       {},
       good,
       16016,
       "실패/업데이트 실패",
       1003},
      {"version with a control character",
       offer({"DURMASTERDB", "m.zip", std::string("1\x01", 2), hash, size}),
       {},
       good,
       16016,
       "실패/업데이트 실패",
       1003},
      {"size not a number",
       offer({"DURMASTERDB", "m.zip", "1", hash, "12a"}),
       {},
       good,
       16016,
       "실패/업데이트 실패",
       1003},
      {"size too big",
       offer({"DURMASTERDB", "m.zip", "1", hash, "99999999999"}),
       {},
       good,
       16016,
       "실패/업데이트 실패",
       1003},
      {"chunk failure", offer({"DURMASTERDB", "m.zip", "1", hash, size}), Reply::Status('1'), good, 16003,
       "실패/업데이트 실패", 1003},
      {"chunk unavailable", offer({"DURMASTERDB", "m.zip", "1", hash, size}), Reply::Status('3'), good, 16004,
       "실패/업데이트 실패", 1003},
      {"chunk unknown status", offer({"DURMASTERDB", "m.zip", "1", hash, size}), Reply::Status('Z'), good,
       12011, "실패/업데이트 실패", 1003},
      {"digest differs",
       offer({"DURMASTERDB", "m.zip", "1", std::string(32, '0'), size}),
       {},
       good,
       16015,
       "실패/업데이트 실패",
       1003},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The good package is offered first. The case's own answers, set next, take the place of the
    // offer's.
    Offer(c.package, hash, "1");
    m_service.Script().On("N0700", c.version);
    if (c.chunk)
      m_service.Script().On("N0800", *c.chunk);
    g_syncResult.Reset();
    const Outcome out = Run(CDurCfg::kRefDb);
    // The code must reach the result, the callback and the error slot alike.
    EXPECT_EQ(out.code, c.code);
    EXPECT_EQ(g_callbackCode, c.code);
    EXPECT_EQ(g_syncErrors[0], c.code);
    EXPECT_EQ(out.record.Result(), c.result);
    // Failures record "0" as the version, since nothing was installed.
    EXPECT_EQ(out.record.Detail(), "DURMASTERDB:0");
    EXPECT_EQ(g_syncResult.Get(0).status, c.status);
    EXPECT_EQ(m_home.read("m.db"), "old database");
    EXPECT_TRUE(tvxtest::DownloadedPackages(m_home).empty()) << "a failed download is not kept";
  }
}

// A package is checked by the publisher's signature of its manifest before anything of it is unpacked:
// the MD5 of the offer only says that the download arrived whole.
TEST_F(SyncTest, PackagesThatAreNotSignedAsTheyClaimOrCannotBeUnpackedAreRefused) {
  const TestPki& pki = TestPki::Get();
  const std::vector<ZipEntry> db = {File("m.db", "new database")};
  const std::string manifest = tvxtest::ManifestOf("DURMASTERDB", "20261212", db);
  // The files of `files` with the manifest `text` signed by `signer` with `digest`.
  auto with = [](std::vector<ZipEntry> files, const std::string& text,
                 const tvxtest::TestIdentity* signer = nullptr, const std::string& digest = "SHA256") {
    for (ZipEntry& e : tvxtest::ManifestEntries(text, tvxtest::PublisherSignature(text, signer, digest)))
      files.push_back(std::move(e));
    return files;
  };
  // The same database plus a ComExtract.ini that the manifest does not list.
  std::vector<ZipEntry> extra = db;
  extra.push_back(File("ComExtract.ini", "[COMMON]\nExtractTime=x\n[FILELIST]\nFileIndex_0=wenlotrix\n"));
  // Each case expects the code it lists. "M.DB" next to "m.db" counts as the same item, so item
  // names are compared regardless of case.
  const struct {
    const char* name;
    std::vector<ZipEntry> entries;
    int code;
  } cases[] = {
      {"no items", {}, 16014},
      {"an item climbing out", with({File("../m.db", "evil"), File("m.db", "new")}, manifest), 16026},
      {"an absolute item", with({File("/tmp/m.db", "evil")}, manifest), 16026},
      {"the same item twice", with({File("m.db", "new database"), File("M.DB", "evil")}, manifest), 16026},
      {"a valid MD5 but no signature", db, 16027},
      {"a manifest without its signature",
       {File("m.db", "new database"), File("Package.manifest", manifest)},
       16027},
      {"signed by a foreign certificate", with(db, manifest, &pki.foreignService), 16027},
      {"signed by the user", with(db, manifest, &pki.user), 16027},
      {"signed by the publisher's CA for something else",
       with(db, manifest, &pki.publisherWithoutCodeSigning), 16027},
      {"an MD5-digest signature", with(db, manifest, nullptr, "MD5"), 16027},
      {"a SHA-1 signature", with(db, manifest, nullptr, "SHA1"), 16027},
      {"signed for another component", with(db, tvxtest::ManifestOf("MEDIDB", "20261212", db)), 16027},
      {"signed for another version", with(db, tvxtest::ManifestOf("DURMASTERDB", "20261211", db)), 16027},
      {"a file the manifest does not list", with(extra, manifest), 16027},
      {"a file the manifest lists is missing", with({}, manifest), 16027},
      {"another file under a listed name", with({File("m.db", "evil")}, manifest), 16027},
      {"signed, but no m.db in it",
       with({File("other.db", "new")},
            tvxtest::ManifestOf("DURMASTERDB", "20261212", {File("other.db", "new")})),
       16027},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Offered as built with a correct MD5, so only the package's own checks can refuse it.
    OfferZip(c.entries);
    EXPECT_EQ(Run(CDurCfg::kRefDb).code, c.code);
    EXPECT_EQ(m_home.read("m.db"), "old database");
    EXPECT_EQ(VersionIni("DURMASTERDB", "Version"), "");
    EXPECT_TRUE(UnzipFolder().empty()) << "nothing of a refused package is unpacked";
    EXPECT_TRUE(tvxtest::DownloadedPackages(m_home).empty()) << "nor is it kept";
  }
  // No entry with a climbing or absolute name was written out, not even into backup.
  EXPECT_FALSE(fs::exists(m_home.file("backup/m.db"))) << "nothing escaped the unzip folder";

  // A signed package older than the installed database.
  SetInstalledVersion("DURMASTERDB", "20261213");
  OfferPackage("DURMASTERDB", db, "20261212");
  // Refused with the same code as an unsigned package, and the recorded version stays as set.
  EXPECT_EQ(Run(CDurCfg::kRefDb).code, 16027);
  EXPECT_EQ(m_home.read("m.db"), "old database");
  EXPECT_EQ(VersionIni("DURMASTERDB", "Version"), "20261213");

  // Without Publisher.der nothing is taken; the log says why once, not at every retry.
  fs::remove(m_home.file("Publisher.der"));
  // Two runs, so the test can tell one log entry from one entry per run.
  for (int run = 0; run < 2; ++run) {
    OfferPackage("DURMASTERDB", db, "20261214");
    EXPECT_EQ(Run(CDurCfg::kRefDb).code, 16027);
  }
  EXPECT_EQ(m_home.read("m.db"), "old database");
  {
    std::lock_guard lock(m_log->mutex);
    EXPECT_EQ(std::count_if(m_log->entries.begin(), m_log->entries.end(),
                            [](const SLogEntry& e) {
                              return e.level == LOG_ERROR &&
                                     e.message.find("Publisher.der") != std::string::npos;
                            }),
              1);
  }

  // A package file that cannot be opened for writing.
  OfferZip({File("m.db", "new")}, "777");
  // The version folder is a link to /proc/self, where the package file cannot be created.
  fs::create_directories(m_home.file("backup/download/DURMASTERDB"));
  fs::create_directory_symlink("/proc/self", m_home.file("backup/download/DURMASTERDB/777"));
  const size_t before = m_service.Script().FirstRows("N0800").size();
  EXPECT_EQ(Run(CDurCfg::kRefDb).code, 16017);
  // The package file is opened before the first chunk is asked for, so the failed open costs no
  // request.
  EXPECT_EQ(m_service.Script().FirstRows("N0800").size(), before);
}

TEST_F(SyncTest, AShortChunkEndsTheJobWithoutAFurtherRequest) {
  const std::string zip = Noise(100000, 2);
  Offer(zip, Md5(zip));
  // Every chunk answer carries 40000 bytes although 40960 are asked for. The first short answer
  // ends the job.
  m_service.Script().OnEach("N0800", [&](const tvxtest::ReceivedMessage&) {
    Reply r = Reply::Status('0');
    r.rawBody = zip.substr(0, 40000);
    return r;
  });
  EXPECT_EQ(Run(CDurCfg::kRefDb).code, 16003);
  EXPECT_EQ(m_service.Script().FirstRows("N0800").size(), 1u);
}

TEST_F(SyncTest, EachRequesterGetsItsOwnMessages) {
  const std::string zip = tvxtest::SignedPackage("DURMASTERDB", "20261212", {File("m.db", Noise(50000, 3))});
  // A zip over 40960 bytes needs more than one chunk.
  ASSERT_GT(zip.size(), 40960u);
  using plat::WM_DB_ALIVE, plat::WM_DB_COMPLETE, plat::WM_DB_PROGRESS, plat::WM_DB_REPLY,
      plat::WM_DUR_COMPLETE;
  const struct {
    const char* tag;
    bool synchronous;
    // The requester tag decides which message kinds the window sees. The synchronous case posts no
    // completion message and never calls the step callback.
    std::vector<unsigned> messages;
  } cases[] = {
      {"", false, {WM_DB_REPLY, WM_DB_REPLY, WM_DB_REPLY, WM_DUR_COMPLETE}},
      {"STDDLG", false, {WM_DB_PROGRESS, WM_DB_PROGRESS, WM_DB_PROGRESS, WM_DB_COMPLETE}},
      {"STDPOP",
       false,
       {WM_DB_PROGRESS, WM_DB_PROGRESS, WM_DB_ALIVE, WM_DB_ALIVE, WM_DB_ALIVE, WM_DB_COMPLETE}},
      {"", true, {WM_DB_REPLY, WM_DB_REPLY, WM_DB_REPLY}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.synchronous ? " synchronous" : ""));
    Offer(zip, Md5(zip));
    g_callbackCode = -1;
    EXPECT_EQ(Run(CDurCfg::kRefDb, c.tag, c.synchronous).code, 0);
    std::vector<unsigned> ids;
    for (const Posted& p : m_posted)
      ids.push_back(p.id);
    EXPECT_EQ(ids, c.messages);
    // Only the asynchronous runs report through the callback.
    EXPECT_EQ(g_callbackCode, c.synchronous ? -1 : 0);
  }
}

TEST_F(SyncTest, AnInterruptedDownloadLeavesTheInstalledFileWhole) {
  const std::string db = Noise(120000, 4);
  const std::string zip = tvxtest::SignedPackage("DURMASTERDB", "20261212", {File("m.db", db)});
  // The first job stops between chunk writes: the server goes quiet after the first chunk and the
  // requester gives up on the job, as when the program is stopped.
  Offer(zip, Md5(zip), "20261212", "DURMASTERDB", "m.zip", 40960);
  {
    plat::Worker<CDbThread> thread;
    // Started synchronously, without an owner window or callback.
    SStartDll start;
    start.host = u"127.0.0.1";
    start.port = static_cast<unsigned>(m_service.Port());
    start.adminCode = plat::Utf8ToUtf16(kAdmin);
    start.synchronous = true;
    start.key = u"DURMASTERDB";
    start.version = u"0";
    ASSERT_EQ(thread.Prepare(start), 0);
    thread.Resume();
    ASSERT_EQ(thread.Connect("", 5000), 0);
    thread.PostThreadMessage(plat::WM_DB_CHECKVERSION, 0);
    // Stop() ends the job while it still waits for a chunk answer that never comes.
    ASSERT_TRUE(m_service.Script().WaitForCount(3, 10000));  // version, first chunk, second chunk asked
    thread.Stop();
  }
  EXPECT_EQ(m_home.read("m.db"), "old database");
  EXPECT_TRUE(tvxtest::DownloadedPackages(m_home).empty()) << "a download broken off is not kept";
  // No staging file is left beside the installed files.
  for (const auto& entry : fs::directory_iterator(m_home.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tvxnew"), std::string::npos) << entry.path();

  // The next run starts the package afresh and installs it.
  Offer(zip, Md5(zip));
  EXPECT_EQ(Run(CDurCfg::kRefDb).code, 0);
  EXPECT_EQ(m_home.read("m.db"), db);
}

TEST_F(SyncTest, EachComponentInstallsOnlyItsOwnFiles) {
  const TestPki& pki = TestPki::Get();
  m_home.write("ServiceCA.der", pki.serviceCa.certDer);
  m_home.write("ViViru.der", "old certificate");
  m_home.write("help/old.htm", "old help");
  const std::string program =
      "\x7f"
      "ELF tarvenix 1";

  // The server certificate: only one that chains to ServiceCA.der.
  OfferPackage("CERT", {File("ViViru.der", pki.foreignService.certDer)});
  EXPECT_EQ(Run(CDurCfg::kCert).code, 16027);
  EXPECT_EQ(m_home.read("ViViru.der"), "old certificate");
  // A file that belongs to another component is ignored, not installed.
  OfferPackage("CERT", {File("ViViru.der", pki.service.certDer), File("m.db", "not for this component")});
  EXPECT_EQ(Run(CDurCfg::kCert).code, 0);
  EXPECT_EQ(m_home.read("ViViru.der"), pki.service.certDer);
  EXPECT_EQ(m_home.read("m.db"), "old database");
  EXPECT_EQ(VersionIni("CERT", "FileName"), "ViViru.der");
  EXPECT_TRUE(UnzipFolder().empty());

  // The help topics replace the help folder.
  OfferPackage("HELP", {File("index.htm", "new help"), File("Errorcode_16027.htm", "16027")});
  EXPECT_EQ(Run(CDurCfg::kHelp).code, 0);
  EXPECT_EQ(m_home.read("help/index.htm"), "new help");
  EXPECT_FALSE(fs::exists(m_home.file("help/old.htm")));
  EXPECT_EQ(m_home.read("backup/help/old.htm"), "old help");
  EXPECT_TRUE(UnzipFolder().empty());

  // The program: listed for the next start with the signed manifest, and only its own names.
  const std::string list = m_home.file("backup/unzip/ComExtract.ini");
  // Builds the older form: the file with its own detached signature in name.p7s, and no signed
  // manifest.
  auto oldScheme = [&](const tvxtest::TestIdentity& who, const std::string& name,
                       const std::string& content) {
    std::string sig;
    EXPECT_TRUE(pki.Toolkit().SignDetached(content, who.cert, who.key, sig).ok());
    return File(name + ".p7s", sig);
  };
  const std::vector<ZipEntry> tarvenix = {File("tarvenix", program)};
  const struct {
    const char* name;
    std::string version;
    std::string zip;
    int code;
    std::vector<std::string> listed;
  } programs[] = {
      {"a signature of the file alone",
       "030101",
       tvxtest::MakeZip({tarvenix[0], oldScheme(pki.publisher, "tarvenix", program)}),
       16027,
       {}},
      {"signed as another component",
       "030101",
       tvxtest::SignedPackage("ORBALITH", "030101", tarvenix),
       16027,
       {}},
      {"a name not of the program",
       "030101",
       tvxtest::SignedPackage("TARVENIX", "030101", {tarvenix[0], File("evil.so", "x")}),
       16027,
       {}},
      {"signed", "030101", tvxtest::SignedPackage("TARVENIX", "030101", tarvenix), 0, {"tarvenix"}},
      {"with a list of its own: the list names the signed files",
       "030102",
       tvxtest::SignedPackage("TARVENIX", "030102",
                              {tarvenix[0], File("ComExtract.ini", "[FILELIST]\nFileIndex_0=wenlotrix\n")}),
       0,
       {"tarvenix"}},
  };
  for (const auto& c : programs) {
    SCOPED_TRACE(c.name);
    // The list is removed before each case so that what is read back comes from that run only.
    fs::remove(list);
    Offer(c.zip, Md5(c.zip), c.version);
    EXPECT_EQ(Run(CDurCfg::kProgram).code, c.code);
    std::vector<std::string> listed;
    ReadExtractList(list, listed);
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(fs::exists(m_home.file("backup/unzip/tarvenix")), c.code == 0);
    EXPECT_EQ(fs::exists(m_home.file("backup/unzip/TARVENIX.manifest")), c.code == 0);
    EXPECT_FALSE(fs::exists(m_home.file("backup/unzip/evil.so")));
    EXPECT_TRUE(tvxtest::DownloadedPackages(m_home).empty())
        << "what waits for the next start is in backup/unzip";
  }
  // The list also carries the package's version, here from the last case run.
  core::SFileInfo package;
  ASSERT_TRUE(ReadPackageInfo(list, package));
  EXPECT_EQ(package.Version, u"030102");
  EXPECT_EQ(VersionIni("TARVENIX", "Version"), "") << "recorded once the update has put it in place";
}

// The start removes what jobs killed during their downloads left, never the records of installed
// packages, nor a package another program's job on the same folder is still downloading.
TEST_F(SyncTest, TheStartClearsPackagesOfKilledJobsButNotADownloadInProgress) {
  m_home.write("backup/download/DURMASTERDB/20261212/m.zip", "part of a package");
  m_home.write("backup/download/DURMASTERDB/20261212/FileInfo.ini", "[General]\nVersion=20261212\n");
  m_home.write("backup/download/HELP/7/help.zip", "part of another");
  m_home.write("backup/download/MEDIDB/3/medi.zip", "a download in progress");
  {
    // A lock held on the MEDIDB package plays the part of a job still downloading, so
    // ClearDownloadFolder must leave that package.
    plat::FileLock job(m_home.file("backup/download/MEDIDB/3/medi.zip"), 0);
    ASSERT_TRUE(job.Held());
    ClearDownloadFolder(m_home.file("backup/download/"));
    EXPECT_EQ(tvxtest::DownloadedPackages(m_home), std::vector<std::string>{"MEDIDB/3/medi.zip"});
  }
  // FileInfo.ini records of installed packages are kept.
  EXPECT_TRUE(fs::exists(m_home.file("backup/download/DURMASTERDB/20261212/FileInfo.ini")));
  EXPECT_FALSE(fs::exists(m_home.file("backup/download/HELP"))) << "its emptied folders go with it";
  EXPECT_EQ(CountLog("ClearDownloadFolder() : removed HELP/7/help.zip"), 1);
  // Once the lock is released, the same call removes that package but keeps the download folder
  // itself.
  ClearDownloadFolder(m_home.file("backup/download/"));
  EXPECT_TRUE(tvxtest::DownloadedPackages(m_home).empty()) << "once the job has ended";
  EXPECT_TRUE(fs::exists(m_home.file("backup/download")));
}

// No executable component goes back to an older version: not by a signed package of an older version
// than the installed one, nor by a file whose version note is older than the installed file's. The
// packages also carry each file's own signature as packages once did, so a file signature alone would
// let them in.
TEST_F(SyncTest, OlderSignedExecutablesAreRefusedForEveryExecutable) {
  const TestPki& pki = TestPki::Get();
  // Returns the file and its publisher signature, name.p7s, as two entries.
  auto signedFile = [&](const std::string& name, const std::string& data) {
    std::string sig;
    EXPECT_TRUE(pki.Toolkit().SignDetached(data, pki.publisher.cert, pki.publisher.key, sig).ok());
    return std::vector<ZipEntry>{File(name, data), File(name + ".p7s", sig)};
  };
  const struct {
    int index;
    const char* key;
    const char* name;
    const char* installed;
    const char* older;
  } executables[] = {
      {CDurCfg::kProgram, "TARVENIX", "tarvenix", "030102", "030101"},
      {CDurCfg::kProgram, "TARVENIX", "wenlotrix", "030102", "030101"},
      {CDurCfg::kProgram, "TARVENIX", "libolvix.so", "030102", "030101"},
      {CDurCfg::kProgram, "TARVENIX", "libquvadur-client.so", "030102", "030101"},
      {CDurCfg::kProgram, "TARVENIX", "quvadur", "030102", "030101"},
      {CDurCfg::kOrbalith, "ORBALITH", "orbalith", "7", "6"},
  };
  // current is written as the installed file; olderFile differs from it only in the last argument.
  const std::string current = nettest::Program({1, 2, 3, 5});
  const std::string olderFile = nettest::Program({1, 2, 3, 4});
  for (const auto& e : executables) {
    SCOPED_TRACE(e.name);
    // Each executable starts from its installed version and the current file in the home.
    SetInstalledVersion(e.key, e.installed);
    m_home.write(e.name, current);
    // An older package.
    OfferPackage(e.key, signedFile(e.name, nettest::Program({1, 2, 3, 6})), e.older);
    EXPECT_EQ(Run(e.index).code, 16027);
    EXPECT_TRUE(UnzipFolder().empty()) << "nothing waits for the next start";
    // A newer package with an older file.
    OfferPackage(e.key, signedFile(e.name, olderFile), std::string(e.installed) + "1");
    EXPECT_EQ(Run(e.index).code, 16027);
    EXPECT_TRUE(UnzipFolder().empty()) << "nothing waits for the next start";
    // The same package at the installed version with the installed file's version is taken.
    OfferPackage(e.key, signedFile(e.name, current), e.installed);
    EXPECT_EQ(Run(e.index).code, 0);
    // The extract list of the program, or of the other component, must name only this file.
    std::vector<std::string> listed;
    ReadExtractList(m_home.file(std::string("backup/unzip/") +
                                (e.index == CDurCfg::kProgram ? "ComExtract.ini" : "OrbalithExtract.ini")),
                    listed);
    EXPECT_EQ(listed, std::vector<std::string>{e.name});
    // The unzip folder is cleared so the next executable starts with nothing waiting.
    fs::remove_all(m_home.file("backup/unzip"));
    // The installed file is untouched, since the files only wait in backup/unzip.
    EXPECT_TRUE(m_home.read(e.name) == current);
  }
}

// No component goes below the highest version ever installed, also when its file is gone and the step
// asks the server for the whole package: neither below the version Version.ini records nor below the
// highest one it keeps when that record was set back by hand.
TEST_F(SyncTest, WithoutItsFileNoComponentTakesAVersionBelowTheHighestInstalled) {
  const struct {
    int index;
    const char* key;
    const char* file;
    const char* highest;
    const char* older;
  } components[] = {
      {CDurCfg::kRefDb, "DURMASTERDB", "m.db", "20261212", "20261101"},
      {CDurCfg::kProgram, "TARVENIX", "tarvenix", "030102", "030101"},
      {CDurCfg::kHelp, "HELP", "index.htm", "20261212", "20261101"},
      {CDurCfg::kCert, "CERT", "ViViru.der", "20261212", "20261101"},
      {CDurCfg::kOrbalith, "ORBALITH", "orbalith", "7", "6"},
      {CDurCfg::kMediDb, "MEDIDB", "medi.db", "20261212", "20261101"},
  };
  const struct {
    const char* name;
    bool versionSetBack;
  } records[] = {{"recorded as the version", false}, {"kept as the highest version", true}};
  // This test writes none of the other component files, so with m.db removed none of the listed
  // files is in the home.
  fs::remove(m_home.file("m.db"));
  for (const auto& c : components) {
    for (const auto& r : records) {
      SCOPED_TRACE(std::string(c.key) + ", " + r.name);
      // Version.ini is rewritten from scratch for each pair so no earlier record is left.
      fs::remove(m_home.file("Version.ini"));
      plat::WriteProfileString(m_home.file("Version.ini"), c.key, "Version",
                               r.versionSetBack ? c.older : c.highest);
      if (r.versionSetBack)
        plat::WriteProfileString(m_home.file("Version.ini"), c.key, "HighestVersion", c.highest);
      ASSERT_TRUE(g_cfgDur.Initialize());
      // With the file missing, the version asked for is the one that requests the whole package.
      EXPECT_EQ(VersionToSync(c.index), WholePackageVersion(c.index)) << "the file is gone";
      OfferPackage(c.key, {File(c.file, "an older one")}, c.older);
      EXPECT_EQ(Run(c.index).code, 16027);
      EXPECT_FALSE(fs::exists(m_home.file(c.file)));
      // Help files would land in help/, so that path is checked too.
      EXPECT_FALSE(fs::exists(m_home.file(std::string("help/") + c.file)));
      EXPECT_TRUE(UnzipFolder().empty()) << "nothing waits for the next start";
      EXPECT_EQ(VersionIni(c.key, "Version"), r.versionSetBack ? c.older : c.highest);
    }
  }
}
