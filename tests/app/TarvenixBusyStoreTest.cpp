// A check while another process holds the program's main database "tarvenix.db" (a backup, a database
// browser, another session's program): tarvenix laid out in its own program folder and started for
// automation, a one-drug prescription whose drug has a safety-letter notice (the notices the user may
// silence for the day, kept in tarvenix.db). The wait for the database is the store's own and never counts
// against the budget of the check's rules: the check answers its findings and goes to the service, or
// is stored when the service is unavailable; only a check that has to be stored and cannot be answers,
// with the store's code, and never that the reference data is damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "automation/client/NamedCalls.h"
#include "core/store/CppSQLite3.h"
#include "core/store/WithdrawnChecks.h"
#include "net/errors/ErrorCodeTable.h"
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
  std::u16string lastError;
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
            Variant answer, count, message, saved, lastError;
            if (quvadur::CallMember(*client, c.member, {Variant(prescription), Variant(results)}, &answer) !=
                    automation::kOk ||
                quvadur::GetProperty(*client, u"LastErrorMsg", lastError) != automation::kOk ||
                quvadur::GetProperty(*results, u"Totalcnt", count) != automation::kOk ||
                quvadur::CallMember(*results, u"NextResult", {}) != automation::kOk ||
                quvadur::GetProperty(*results, u"Message", message) != automation::kOk ||
                quvadur::GetProperty(*client, u"SavedLocal", saved) != automation::kOk)
              return;
            out.code = answer.I4();
            out.findings = count.I4();
            out.message = message.BStr();
            out.savedLocal = saved.Bool();
            out.lastError = lastError.BStr();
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
    if (c.code == 11003) {
      EXPECT_EQ(out.lastError, plat::Utf8ToUtf16(net::kStoreHeldText)) << "held, not damaged";
    }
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

constexpr const char16_t* kFirst = u"2026121200001";
constexpr const char16_t* kSecond = u"2026121200002";

// The program of a test: its own folder with the fake service as its broker, started for automation,
// and one client session.
struct Program {
  explicit Program(int storeWaitMs) {
    program.Environment().insert(QStringLiteral("TARVENIX_STORE_WAIT_MS"), QString::number(storeWaitMs));
    program.UseBroker(service.Port());
  }
  bool Start() {
    if (!program.Start())
      return false;
    session = program.Connect();
    return session && session->CreateObject(u"QuvaDur.Client", client) == automation::kOk;
  }
  // A check of `grant` with `drugs` drugs through the session's client; its answer, -1 when it did not come.
  int Check(const char16_t* grant, int drugs) {
    ObjectRef prescription, results;
    Variant answer(int32_t{-1});
    if (session->CreateObject(u"QuvaDur.Prescription", prescription) != automation::kOk ||
        session->CreateObject(u"QuvaDur.ResultSet", results) != automation::kOk)
      return -1;
    tvxtest::FillSamplePrescription(*prescription, grant, drugs);
    if (quvadur::CallMember(*client, u"Check", {Variant(prescription), Variant(results)}, &answer) !=
        automation::kOk)
      return -1;
    return answer.I4();
  }
  int Call(const char16_t* member, std::vector<Variant> args = {}) {
    Variant answer(int32_t{-1});
    if (quvadur::CallMember(*client, member, std::move(args), &answer) != automation::kOk)
      return -1;
    return answer.I4();
  }
  // Of `received`, the checks resent ("N0400") whose header names `grant`, with the number of their
  // drugs.
  static std::vector<size_t> Resent(const std::vector<tvxtest::ReceivedMessage>& received,
                                    const char16_t* grant) {
    const std::string wire = plat::Utf16ToCp949(grant);
    std::vector<size_t> drugs;
    for (const auto& m : received) {
      if (m.msgCode != "N0400")
        continue;
      const auto& header = m.tables.at(0).at(0);
      if (std::find(header.begin(), header.end(), wire) != header.end())
        drugs.push_back(m.tables.at(1).size());
    }
    return drugs;
  }
  // Waits (bounded) until nothing is kept for the service any more (no check, no cancellation);
  // whether that came.
  bool Emptied() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    for (;;) {
      core::CppSQLite3DB db;
      db.openReadOnly(home.file("tarvenix.db"));
      const int cancels =
          db.tableExists("DUR_PRSC_CANCEL") ? db.execScalar("SELECT count(*) FROM DUR_PRSC_CANCEL") : 0;
      if (db.execScalar("SELECT count(*) FROM DUR_PRSC") + cancels == 0)
        return true;
      if (std::chrono::steady_clock::now() > until)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  tvxtest::TempHome home;
  tvxtest::FakeService service;
  tvxtest::RunningTarvenix program{home};
  std::shared_ptr<quvadur::ClientSession> session;
  ObjectRef client;
};

// A prescription stored for later is cancelled, or checked again in a newer version, while another
// process holds the main database past the program's wait, so its stored copy cannot be changed then.
// The service ends with the last word answered 0 (docs/prescription-life.md): a cancellation or a newer
// version the service took notes the stored copy withdrawn, and the resend (which runs once the store is
// free) passes over it; a cancellation in unsent mode is noted to be kept in the copy's place and is
// sent by the resend. In unsent mode, with the store unreadable, whether a copy was kept cannot be told:
// the answer is the store's code and nothing changes, so the copy is sent as before. A newer version
// that would itself be stored (unsent mode) cannot be, and the call changes nothing either.
TEST(TarvenixBusyStoreTest, NothingStoredIsSentAfterTheCancellationOrTheNewerVersionThatReplacedIt) {
  enum class Action {
    Cancel,
    CheckAgain
  };
  const struct {
    const char* what;
    const char* begin;
    bool unsentMode;
    Action action;
    int answer;
    size_t cancelsSent;
    size_t newerSent;
    std::vector<size_t> firstResent;  // the drugs of each "N0400" of the first prescription
  } cases[] = {
      {"cancelled, held for writing", kImmediate, false, Action::Cancel, 0, 1, 0, {}},
      {"cancelled, held whole", kExclusive, false, Action::Cancel, 0, 1, 0, {}},
      {"cancelled in unsent mode, held for writing", kImmediate, true, Action::Cancel, 0, 1, 0, {}},
      {"cancelled in unsent mode, held whole", kExclusive, true, Action::Cancel, 11003, 0, 0, {1}},
      {"checked again, held whole", kExclusive, false, Action::CheckAgain, 0, 0, 1, {}},
      {"checked again in unsent mode, held whole", kExclusive, true, Action::CheckAgain, 11003, 0, 0, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Program at(200);
    at.service.Script().On("N0100", tvxtest::Reply::Status('3'));
    ASSERT_TRUE(at.Start()) << at.program.Failure();

    int answer = -1;
    const bool answered = tvxtest::CallWithin(
        kBoundMs,
        [&] {
          // Two prescriptions kept for later: the first one's fate is the test, the second one's resend
          // shows that the run went past it.
          if (at.Check(kFirst, 1) != 0 || at.Check(kSecond, 1) != 0)
            return;
          if (!c.unsentMode) {
            at.Call(u"CancelUnrptResultsMode");
            at.service.Script().On("N0100", tvxtest::Reply::Status('0'));
          }
          {
            StoreHolder holder(at.home.file("tarvenix.db"), c.begin);
            answer = c.action == Action::Cancel
                         ? at.Call(u"MprscCancel", {u"M", u"8005121234567", u"20261212", u"11111111", kFirst,
                                                    u"M1", u"취소", u""})
                         : at.Check(kFirst, 2);
          }
          at.service.Script().On("N0100", tvxtest::Reply::Status('0'));
          at.Call(u"SendUnreportedResults");
        },
        [&] { at.program.Terminate(); });
    ASSERT_TRUE(answered) << "the program did not answer";
    EXPECT_EQ(answer, c.answer);
    EXPECT_TRUE(at.service.Script().WaitUntil(
        [&](const auto& received) { return !Program::Resent(received, kSecond).empty(); }, kBoundMs))
        << "the resend did not run\n"
        << at.program.LogText();
    // The run is over once what it sent is no longer stored; whatever the program might still send
    // has gone when it has ended.
    EXPECT_TRUE(at.Emptied()) << at.program.LogText();
    EXPECT_EQ(at.program.Terminate(), 0);

    EXPECT_EQ(at.service.Script().Received("N0500").size(), c.cancelsSent);
    const auto checks = at.service.Script().Received("N0100");
    const size_t newer = std::count_if(checks.begin(), checks.end(), [](const tvxtest::ReceivedMessage& m) {
      return m.tables.at(1).size() == 2;
    });
    EXPECT_EQ(newer, c.newerSent);
    const auto received = at.service.Script().Received();
    EXPECT_EQ(Program::Resent(received, kFirst), c.firstResent) << at.program.LogText();
    EXPECT_EQ(Program::Resent(received, kSecond), std::vector<size_t>{1});
  }
}

// A read that the main database held by another process cannot answer (the number of stored checks,
// the reason suggestions of the older result window) answers the store's code within the wait that a
// check has, never an empty answer, and another billing program is served meanwhile.
TEST(TarvenixBusyStoreTest, AReadOfAHeldStoreAnswersItsCodeAndOtherClientsAreServedMeanwhile) {
  const struct {
    const char16_t* member;
    bool withVariant;
    int freeAnswer;  // once the store is free again
  } cases[] = {{u"GetUnreportedResultsCount", false, 1}, {u"GetReasonContent", true, 0}};
  net::LoadErrorCodeTable();
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::Utf16ToUtf8(c.member));
    Program at(1000);
    at.program.SetIni("tarvenix.ini", "Option", "OldVio", "1");
    at.service.Script().On("N0100", tvxtest::Reply::Status('3'));
    ASSERT_TRUE(at.Start()) << at.program.Failure();
    ASSERT_EQ(at.Check(kFirst, 1), 0);

    auto read = [&] {
      Variant texts;
      std::vector<Variant> args;
      if (c.withVariant)
        args = {Variant(u"사"), Variant::Ref(&texts)};
      return at.Call(c.member, std::move(args));
    };
    int answer = -1;
    std::u16string message;
    bool otherServed = false;
    {
      StoreHolder holder(at.home.file("tarvenix.db"), kExclusive);
      std::thread reader([&] {
        tvxtest::CallWithin(
            kBoundMs,
            [&] {
              answer = read();
              Variant text;
              if (quvadur::GetProperty(*at.client, u"LastErrorMsg", text) == automation::kOk)
                message = text.BStr();
            },
            [&] { at.program.Terminate(); });
      });
      // Another billing program, which comes while the read waits for the store.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      bool served = false;
      const bool inTime = tvxtest::CallWithin(
          20000,
          [&] {
            auto other = at.program.Connect();
            ObjectRef client;
            Variant mode;
            served = other && other->CreateObject(u"QuvaDur.Client", client) == automation::kOk &&
                     quvadur::CallMember(*client, u"GetUnrptResultsMode", {}, &mode) == automation::kOk;
          },
          [&] { at.program.Terminate(); });
      otherServed = inTime && served;
      reader.join();
    }
    EXPECT_TRUE(otherServed) << "another client was not served while the store was held";
    EXPECT_EQ(answer, 11003);
    if (!c.withVariant) {
      EXPECT_EQ(message, plat::Utf8ToUtf16(net::kStoreHeldText));
    }
    EXPECT_EQ(read(), c.freeAnswer) << "once the store is free";
    EXPECT_EQ(at.program.Terminate(), 0);
  }
}

// Waits (bounded by kBoundMs) until the program's log holds `text`; whether it came.
bool Logs(const tvxtest::RunningTarvenix& program, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  while (program.LogText().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// A start while another process holds the notes beside the store, or the store itself, for 40 s: the
// program takes its bus name while they are held and serves the billing programs meanwhile; its log says
// what it waits for; once they are free it makes its tables and counts the kept words as any start does.
TEST(TarvenixBusyStoreTest, AStartWhileTheStoreOrItsNotesAreHeldTakesItsNameAndCountsOnceTheyAreFree) {
  constexpr int kHoldMs = 40000;
  for (const bool notes : {true, false}) {
    SCOPED_TRACE(notes ? "the notes held" : "the store held");
    Program at(200);
    at.service.Script().On("N0100", tvxtest::Reply::Status('3'));
    ASSERT_TRUE(at.Start()) << at.program.Failure();
    int kept = -1;
    ASSERT_TRUE(tvxtest::CallWithin(
        kBoundMs, [&] { kept = at.Check(kFirst, 1); }, [&] { at.program.Terminate(); }));
    ASSERT_EQ(kept, 0);
    at.session.reset();
    ASSERT_EQ(at.program.Terminate(), 0);
    const std::string store = at.home.file("tarvenix.db");
    if (notes) {
      // A note about a word that is not kept: the file is there and withdraws nothing.
      ASSERT_TRUE(core::WriteNote(store, core::Note::Sent("999999"), 1000));
    }
    const std::string held = notes ? core::WithdrawnChecksPath(store) : store;

    bool owned = false, served = false, waiting = false;
    {
      StoreHolder holder(held, kExclusive);
      owned = at.program.Start({QStringLiteral("-Embedding")}, kHoldMs);
      if (owned) {
        served = at.program.ServesAFreshClient();
        waiting = Logs(at.program, "the start waits for " + held + ", which another process holds");
      }
    }
    EXPECT_TRUE(owned) << "no bus name while " << held << " was held\n" << at.program.Failure();
    EXPECT_TRUE(served) << "no billing program served while " << held << " was held";
    EXPECT_TRUE(waiting) << at.program.LogText();
    EXPECT_TRUE(Logs(at.program, "the start's work on the store is done, " + held +
                                     " being free again: 1 words kept for the service"))
        << at.program.LogText();
    EXPECT_EQ(at.program.Terminate(), 0);
  }
}

}  // namespace
