// A check while another process holds the program's main database "tarvenix.db" (a backup, a database
// browser, another session's program): tarvenix laid out in its own program folder and started for
// automation, a one-drug prescription whose drug has a safety-letter notice (the notices the user may
// silence for the day, kept in tarvenix.db). The wait for the database is the store's own and never counts
// against the budget of the check's rules: the check answers its findings and goes to the service, or
// is stored when the service is unavailable; only a check that has to be stored and cannot be answers,
// with the store's code, and never that the reference data is damaged.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

#include "automation/client/NamedCalls.h"
#include "core/store/CppSQLite3.h"
#include "platform/text/Text.h"
#include "tests/check/SampleHeader.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/ReferenceDbFixture.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

using automation::ObjectRef;
using automation::Variant;

// Past the program's own busy time-out of a minute, so that a check that waits for it is seen answering.
constexpr int kBoundMs = 90000;
constexpr const char16_t* kDrug = u"641900010";
constexpr const char* kNoticeMessage = "안전성서한 관련 의약품";
constexpr const char* kExclusive = "BEGIN EXCLUSIVE";
constexpr const char* kImmediate = "BEGIN IMMEDIATE";

// Another connection that holds the program's main database: "BEGIN EXCLUSIVE" lets nobody else read or
// write it, "BEGIN IMMEDIATE" nobody else write it.
class StoreHolder {
 public:
  StoreHolder(const std::string& path, const char* begin) {
    m_db.open(path);
    m_db.execDML(begin);
  }
  ~StoreHolder() {
    if (m_releaser.joinable())
      m_releaser.join();
    Release();
  }
  void Release() {
    if (m_db.isOpen())
      m_db.execDML("ROLLBACK");
    m_db.close();
  }
  void ReleaseAfter(std::chrono::milliseconds hold) {
    m_releaser = std::thread([this, hold] {
      std::this_thread::sleep_for(hold);
      Release();
    });
  }

 private:
  core::CppSQLite3DB m_db;
  std::thread m_releaser;
};

std::string Yesterday() {
  const std::time_t then = std::time(nullptr) - 24 * 60 * 60;
  std::tm local{};
  localtime_r(&then, &local);
  char text[9];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

struct Outcome {
  bool read = false;  // every answer below came back
  int code = -1;
  int findings = -1;
  std::u16string message;
  bool savedLocal = false;
};

TEST(TarvenixBusyStoreTest, ACheckWhileTheMainDatabaseIsHeldAnswersItsFindingsAndIsNotLost) {
  const struct {
    const char* what;
    std::optional<int> waitMs;  // TARVENIX_STORE_WAIT_MS; none: the program's own
    const char* begin;
    int holdMs;  // 0: held until the check has answered
    bool silencedYesterday;
    const char16_t* member;
    bool serviceAvailable;
    int code;
    int findings;
    bool savedLocal;
    size_t sent;
    int stored;
  } cases[] = {
      {"held 5 s", {}, kExclusive, 5000, false, u"Check", true, 0, 1, false, 1, 0},
      {"held 5 s, service unavailable", {}, kExclusive, 5000, false, u"Check", false, 0, 1, true, 1, 1},
      {"held past the wait, first step", 200, kExclusive, 0, false, u"CheckOnlyFirstStep", true, 0, 1, false,
       0, 0},
      {"held for writing past the wait, silenced yesterday", 200, kImmediate, 0, true, u"Check", true, 0, 1,
       false, 1, 0},
      // Neither sent nor storable: the answer says that the check was not kept.
      {"held past the wait, service unavailable", 200, kExclusive, 0, false, u"Check", false, 11003, 0, false,
       1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tvxtest::TempHome home;
    tvxtest::FakeService service;
    tvxtest::RunningTarvenix program(home);
    program.InstallProgram();
    program.Environment().remove(QStringLiteral("TARVENIX_HOME"));
    if (c.waitMs)
      program.Environment().insert(QStringLiteral("TARVENIX_STORE_WAIT_MS"), QString::number(*c.waitMs));
    program.UseBroker(service.Port());
    if (!c.serviceAvailable)
      service.Script().On("N0100", tvxtest::Reply::Status('3'));
    {
      tvxtest::ReferenceDbFixture reference(home.file("m.db"));
      reference.Insert("TB_NOTICE", {{"MDS_CD", "641900010"},
                                     {"KIND", "I"},
                                     {"NTC", "안전성서한"},
                                     {"MSG", kNoticeMessage},
                                     {"GRD", "B"}});
    }
    ASSERT_TRUE(program.Start()) << program.Failure();

    auto session = program.Connect();
    ObjectRef client, prescription, results;
    ASSERT_EQ(session->CreateObject(u"QuvaDur.Client", client), automation::kOk);
    ASSERT_EQ(session->CreateObject(u"QuvaDur.Prescription", prescription), automation::kOk);
    ASSERT_EQ(session->CreateObject(u"QuvaDur.ResultSet", results), automation::kOk);
    for (const auto& [name, value] : tvxtest::kSampleHeader)
      quvadur::PutProperty(*prescription, name, Variant(std::u16string(value)));
    quvadur::CallMember(
        *prescription, u"AddMedicine",
        {int32_t{3}, kDrug, u"약", u"111001ATB", u"성분", 1.0f, 3.0f, int32_t{3}, u"A", u"1", u""});
    if (c.silencedYesterday) {
      Variant silenced;
      ASSERT_EQ(quvadur::CallMember(*client, u"InsertExMedi", {kDrug}, &silenced), automation::kOk);
      ASSERT_TRUE(silenced.Bool());
      core::CppSQLite3DB db;
      db.open(home.file("tarvenix.db"));
      ASSERT_EQ(db.execDML("UPDATE DUR_EXP_MDS SET CRE_DD = ?", {Yesterday()}), 1);
    }

    Outcome out;
    bool answered = false;
    {
      StoreHolder holder(home.file("tarvenix.db"), c.begin);
      if (c.holdMs > 0)
        holder.ReleaseAfter(std::chrono::milliseconds(c.holdMs));
      answered = tvxtest::CallWithin(
          kBoundMs,
          [&] {
            Variant answer, count, message, saved;
            if (quvadur::CallMember(*client, c.member, {Variant(prescription), Variant(results)}, &answer) !=
                    automation::kOk ||
                quvadur::GetProperty(*results, u"Totalcnt", count) != automation::kOk ||
                quvadur::CallMember(*results, u"NextResult", {}) != automation::kOk ||
                quvadur::GetProperty(*results, u"Message", message) != automation::kOk ||
                quvadur::GetProperty(*client, u"SavedLocal", saved) != automation::kOk)
              return;
            out.code = answer.I4();
            out.findings = count.I4();
            out.message = message.BStr();
            out.savedLocal = saved.Bool();
            out.read = true;
          },
          [&] { program.Terminate(); });
    }
    if (!answered || !out.read) {
      ADD_FAILURE() << "the check did not answer";
      continue;
    }

    EXPECT_EQ(out.code, c.code);
    EXPECT_EQ(out.findings, c.findings);
    if (c.findings > 0) {
      EXPECT_EQ(out.message, plat::Utf8ToUtf16(kNoticeMessage)) << "the notice is shown";
    }
    EXPECT_EQ(out.savedLocal, c.savedLocal);
    EXPECT_EQ(service.Script().Received("N0100").size(), c.sent);
    core::CppSQLite3DB db;
    db.openReadOnly(home.file("tarvenix.db"));
    EXPECT_EQ(db.execScalar("SELECT count(*) FROM DUR_PRSC"), c.stored);
    const std::string log = program.LogText();
    EXPECT_NE(log.find("SQLITE_BUSY[5]: database is locked"), std::string::npos) << log;
    EXPECT_EQ(log.find("SQLITE_INTERRUPT"), std::string::npos)
        << "the wait counted against the rules' budget";
    EXPECT_EQ(program.Terminate(), 0);
  }
}

}  // namespace
