// One prescription's life through the running program (docs/prescription-life.md): tarvenix on a
// private bus with the fake service as its broker, which keeps what it holds for each prescription. The
// sequences that once left the service holding what the billing program had withdrawn or replaced end
// with the service holding the billing program's last word answered 0: a cancellation in unsent mode of
// a prescription the service held, a check again that failed while another process held the program's
// database past its wait after a new start, and a renumbering of a prescription kept for later; two
// programs on one folder, each knowing what the other has on its way; and a program killed while its
// resend's word was on its way, whose next start knows that word.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/logs/LogFile.h"
#include "core/store/CppSQLite3.h"
#include "platform/text/Text.h"
#include "shell/tools/HistoryRecords.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fakes/HeldPrescriptions.h"
#include "tests/support/fixtures/PreviousMainStore.h"
#include "tests/support/fixtures/ReferenceDbFixture.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/PrescriptionSequence.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

using tvxtest::AnsweredLate;
using tvxtest::KilledDuringResend;
using tvxtest::LifeStep;
using tvxtest::Overtaking;
using tvxtest::OvertakingOf;
using tvxtest::Spoiled;
using Kind = LifeStep::Kind;

constexpr int kWaitMs = 300;

// The store's journal mode, read by another connection.
std::string JournalMode(const std::string& path) {
  core::CppSQLite3DB db;
  db.open(path);
  return db.getTable("PRAGMA journal_mode").getStringField(0);
}

// What a database browser does: the store switched to WAL (the mode stays in the file).
void SwitchToWal(const std::string& path) {
  core::CppSQLite3DB db;
  db.open(path);
  db.getTable("PRAGMA journal_mode = WAL");
}

LifeStep Step(Kind kind, unsigned drugs = 1) {
  LifeStep step;
  step.kind = kind;
  step.drugs = drugs;
  return step;
}

std::vector<std::pair<const char*, std::vector<LifeStep>>> KnownSequences() {
  LifeStep heldCheck = Step(Kind::Check, 3);
  heldCheck.hold = LifeStep::Hold::Long;
  heldCheck.exclusive = true;
  return {
      {"a cancellation in unsent mode of a prescription the service holds",
       {Step(Kind::Check, 1), Step(Kind::ServiceDown), Step(Kind::Check, 3), Step(Kind::Cancel),
        Step(Kind::ServiceUp), Step(Kind::Resend)}},
      {"a check again that fails after a new start while the store is held past the wait",
       {Step(Kind::ServiceDown), Step(Kind::Check, 1), Step(Kind::Restart), heldCheck, Step(Kind::ServiceUp),
        Step(Kind::Resend)}},
      {"a renumbering of a prescription kept for later",
       {Step(Kind::ServiceDown), Step(Kind::Check, 1), Step(Kind::ServiceUp), Step(Kind::Renumber),
        Step(Kind::Resend)}},
  };
}

LifeStep HeldWhole(LifeStep step) {
  step.hold = LifeStep::Hold::Long;
  step.exclusive = true;
  return step;
}

// Sequences in which something takes time or a file beside the store cannot be used: a resend's word
// that the service takes 3 s late while the billing program calls about its prescription, notes held
// by another process for a while or a folder in their place (a renumbering meanwhile of a prescription
// whose kept word they withdraw answers failure with nothing sent), a resident number key cut or a
// folder, or missing while another process holds the store past the wait, and a folder without an institution
// code that starts while the service cannot be reached.
std::vector<std::pair<const char*, std::vector<LifeStep>>> SequencesInTime() {
  LifeStep unreachable = Step(Kind::ServiceDown);
  unreachable.refused = true;
  LifeStep withoutInstitution = Step(Kind::Restart);
  withoutInstitution.institution = false;
  LifeStep ofAnother = Step(Kind::Check, 3);
  ofAnother.prescription = 1;
  return {
      {"a check again while the resend's word of it is taken 3 s late",
       {Step(Kind::ServiceDown), Step(Kind::Check, 1), Step(Kind::ServiceUp),
        Overtaking(Step(Kind::Check, 3), 3000)}},
      {"a cancellation while the resend's word of it is taken 3 s late",
       {Step(Kind::ServiceDown), Step(Kind::Check, 1), Step(Kind::ServiceUp),
        Overtaking(Step(Kind::Cancel), 3000)}},
      {"a renumbering while the resend's word of it is taken 1 s late",
       {Step(Kind::ServiceDown), Step(Kind::Check, 1), Step(Kind::ServiceUp),
        Overtaking(Step(Kind::Renumber), 1000)}},
      {"a cancellation noted after the notes were held by another process",
       {Spoiled(Kind::NotesUnreadable, LifeStep::Spoil::Busy), Step(Kind::ServiceDown), Step(Kind::Check, 3),
        Step(Kind::NotesBack), Step(Kind::Restart), Step(Kind::ServiceUp), HeldWhole(Step(Kind::Cancel)),
        Step(Kind::Resend)}},
      {"a renumbering while the notes are held by another process, of a prescription a noted check reached",
       {Step(Kind::ServiceDown), Step(Kind::Check, 1), Step(Kind::Restart), Step(Kind::ServiceUp),
        HeldWhole(Step(Kind::Check, 2)), Spoiled(Kind::NotesUnreadable, LifeStep::Spoil::Busy),
        Step(Kind::Renumber), Step(Kind::NotesBack), Step(Kind::Resend)}},
      {"a renumbering while a folder is in the notes' place, of a prescription a noted check reached",
       {Step(Kind::ServiceDown), Step(Kind::Check, 1), Step(Kind::Restart), Step(Kind::ServiceUp),
        HeldWhole(Step(Kind::Check, 2)), Spoiled(Kind::NotesUnreadable, LifeStep::Spoil::Folder),
        Step(Kind::Renumber), Step(Kind::NotesBack), Step(Kind::Resend)}},
      {"a check with the key cut and nothing kept",
       {Spoiled(Kind::KeyUnusable, LifeStep::Spoil::Cut), Step(Kind::Check, 1)}},
      {"a cancellation with the key a folder while a check of another is kept",
       {Step(Kind::Check, 1), Step(Kind::ServiceDown), ofAnother, Step(Kind::Restart), Step(Kind::ServiceUp),
        Spoiled(Kind::KeyUnusable, LifeStep::Spoil::Folder), Step(Kind::Cancel), Step(Kind::KeyBack),
        Step(Kind::Resend)}},
      {"a check again with the key missing while the store is held past the wait",
       {Step(Kind::ServiceDown), Step(Kind::Check, 1), Step(Kind::Restart), Step(Kind::ServiceUp),
        Spoiled(Kind::KeyUnusable, LifeStep::Spoil::Missing), HeldWhole(Step(Kind::Check, 3)),
        Step(Kind::KeyBack), Step(Kind::Resend)}},
      {"a renumbering with the key missing while the store is held past the wait",
       {Step(Kind::ServiceDown), Step(Kind::Check, 1), Step(Kind::Restart), Step(Kind::ServiceUp),
        Spoiled(Kind::KeyUnusable, LifeStep::Spoil::Missing), HeldWhole(Step(Kind::Renumber)),
        Step(Kind::KeyBack), Step(Kind::Resend)}},
      {"checks kept by a program that started without an institution code in an outage",
       {withoutInstitution, unreachable, Step(Kind::Check, 1), Step(Kind::ServiceUp), Step(Kind::Resend),
        Step(Kind::Check, 3)}},
  };
}

// The program, started for automation on its own folder with the fake service as its broker.
struct LifeProgramFixture {
  LifeProgramFixture() {
    Configure();
    program.Environment().insert(QStringLiteral("TARVENIX_STORE_WAIT_MS"), QString::number(kWaitMs));
    // Reference data without findings, so that every version of the prescriptions may be kept.
    tvxtest::ReferenceDbFixture reference(home.file("m.db"));
  }
  bool Start() { return program.Start() && running.Connect(); }
  // The folder's settings (a program laid out in the folder later lays the defaults over them).
  void Configure() {
    program.UseBroker(service.Port(), "11111111");
    program.SetIni("tarvenix.ini", "Option", "Standard_Result_Window", "0");
  }

  tvxtest::TempHome home;
  tvxtest::FakeService service;
  tvxtest::HeldPrescriptions held{service.Script()};
  tvxtest::RunningTarvenix program{home};
  tvxtest::RunningLifeProgram running{program, home.path(), true};
  tvxtest::LifeSequence sequence{{&running}, held, home.file("tarvenix.db"), kWaitMs};
};

TEST(TarvenixPrescriptionLifeTest, TheServiceEndsWithTheLastWordAnswered) {
  LifeProgramFixture at;
  ASSERT_TRUE(at.Start()) << at.program.Failure();
  for (const auto& [name, steps] : KnownSequences()) {
    SCOPED_TRACE(name);
    const std::string differences = at.sequence.Run(steps);
    EXPECT_TRUE(differences.empty()) << differences << at.program.LogText();
  }
  EXPECT_EQ(at.program.Terminate(), 0);
}

TEST(TarvenixPrescriptionLifeTest, WhatTakesTimeOrCannotBeReadEndsWithTheLastWordAnswered) {
  LifeProgramFixture at;
  at.sequence.RefuseThrough(at.service);
  ASSERT_TRUE(at.Start()) << at.program.Failure();
  for (const auto& [name, steps] : SequencesInTime()) {
    SCOPED_TRACE(name);
    const size_t received = at.service.Script().Count();
    const std::string differences = at.sequence.Run(steps);
    EXPECT_TRUE(differences.empty()) << differences << at.program.LogText();
    if (std::string(name).starts_with("checks kept by a program that started without")) {
      // Once the kept checks went, the session is online: the last check reached the service itself.
      std::vector<std::string> codes = at.service.Script().Codes();
      codes.erase(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(received));
      std::erase(codes, "N1100");
      ASSERT_GE(codes.size(), 2u);
      EXPECT_EQ(codes[codes.size() - 2], "N0400") << "the kept check, sent by the resend";
      EXPECT_EQ(codes.back(), "N0100") << "the next check, online";
    }
  }
  EXPECT_EQ(at.program.Terminate(), 0);
  // The transmission history says 성공 for what the service took, as its window shows it.
  core::CLogFile history;
  history.SetPath(plat::Utf8ToUtf16(at.home.file("log/History.Resend")));
  ASSERT_TRUE(history.Open());
  std::vector<std::u16string> results;
  for (int i = 0; i < history.CountRecords(); ++i) {
    core::SLogOne record;
    if (history.ReadRecord(record, i))
      results.push_back(shell::RecordColumns(record).result);
  }
  history.Close();
  EXPECT_NE(std::find(results.begin(), results.end(), u"성공"), results.end());
  EXPECT_EQ(std::find(results.begin(), results.end(), u"실패"), results.end())
      << "the service took every word the resends sent";
}

// The store the previous version left (tests/support/fixtures/PreviousMainStore.h): its notes written
// after the floor it recorded reach what was kept before them once the new program opens it, so its
// resend sends exactly what is still owed. The service took the words the previous program gave it
// online then; here it starts holding nothing, so what it holds afterwards is what the resend sent: no
// word the notes withdrew, 7's cancellation, 8's word under 9.
TEST(TarvenixPrescriptionLifeTest, TheResendOfAStoreThePreviousVersionLeftSendsWhatIsStillOwed) {
  LifeProgramFixture at;
  ASSERT_TRUE(tvxtest::WritePreviousMainStore(at.home.path()));
  at.program.Environment().insert(QStringLiteral("TZ"), QString::fromLatin1(tvxtest::kPreviousMainTimeZone));
  ASSERT_TRUE(at.Start()) << at.program.Failure();
  for (int round = 0; round < 2 && tvxtest::KeptWordsIn(at.home.file("tarvenix.db")) > 0; ++round)
    at.running.Resend(true);
  EXPECT_EQ(tvxtest::KeptWordsIn(at.home.file("tarvenix.db")), 0) << at.program.LogText();

  // By grant number; a cancellation of what the service holds nothing of is refused and done, so that
  // it holds nothing, as for the words that are not owed.
  std::map<std::string, std::string> owed;
  for (const tvxtest::PreviousMainOwed& word : tvxtest::PreviousMainStillOwed()) {
    if (!word.cancelled)
      owed[word.grantNo] =
          tvxtest::HeldPrescriptions::Held{tvxtest::HeldPrescriptions::Held::Kind::Version, word.drugs}
              .Describe();
  }
  std::map<std::string, std::string> held;
  for (const auto& [prescription, word] : at.held.All()) {
    EXPECT_EQ(prescription.first, tvxtest::kPreviousMainPatient);
    if (word.kind != tvxtest::HeldPrescriptions::Held::Kind::Nothing)
      held[prescription.second] = word.Describe();
  }
  EXPECT_EQ(held, owed) << at.program.LogText();
  EXPECT_EQ(at.program.Terminate(), 0);
}

// Two programs on one folder (one user logged in twice), each on a private bus of its own, with the
// same fake service as their broker: the first program's resend sends the words the second kept.
struct TwoProgramsFixture : LifeProgramFixture {
  TwoProgramsFixture() {
    Configure();
    // Each session has its own runtime folder, and so its own instance lock.
    const std::string runtime = home.file("runtime-second");
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    second.Environment().insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
    second.Environment().insert(QStringLiteral("TARVENIX_STORE_WAIT_MS"), QString::number(kWaitMs));
  }
  bool Start() { return LifeProgramFixture::Start() && second.Start() && secondRunning.Connect(); }

  tvxtest::RunningTarvenix second{home};
  tvxtest::RunningLifeProgram secondRunning{second, home.path(), false};
  tvxtest::LifeSequence sequence{{&running, &secondRunning}, held, home.file("tarvenix.db"), kWaitMs};
};

// The second program kept a version of the prescription; the first program's resend sends it, and the
// service takes it 3 s late; meanwhile the billing program of the second program calls about the
// prescription, online. Or the second program's call is answered 3 s late, and the first program's
// resend begins meanwhile.
TEST(TarvenixPrescriptionLifeTest, TwoProgramsOnOneFolderKnowEachOthersWordsOnTheirWay) {
  TwoProgramsFixture at;
  ASSERT_TRUE(at.Start()) << at.program.Failure() << at.second.Failure();
  LifeStep keptBySecond = Step(Kind::Check, 1);
  keptBySecond.program = 1;
  LifeStep onlineAgain = Step(Kind::Restart);
  onlineAgain.program = 1;
  LifeStep checkAgain = Step(Kind::Check, 3);
  checkAgain.program = 1;
  LifeStep cancel = Step(Kind::Cancel);
  cancel.program = 1;
  const std::vector<LifeStep> kept = {Step(Kind::ServiceDown), keptBySecond, onlineAgain,
                                      Step(Kind::ServiceUp)};
  const auto after = [&](LifeStep step) {
    std::vector<LifeStep> steps = kept;
    steps.push_back(step);
    return steps;
  };
  const std::pair<const char*, std::vector<LifeStep>> sequences[] = {
      {"a check again while the first program's resend has its word on its way",
       after(OvertakingOf(checkAgain, 0, 3000))},
      {"a cancellation while the first program's resend has its word on its way",
       after(OvertakingOf(cancel, 0, 3000))},
      {"a check again answered 3 s late while the second program's resend begins",
       after(AnsweredLate(Step(Kind::Check, 3), 1, 3000))},
  };
  for (const auto& [name, steps] : sequences) {
    SCOPED_TRACE(name);
    const std::string differences = at.sequence.Run(steps);
    EXPECT_TRUE(differences.empty()) << differences << at.program.LogText();
  }
  EXPECT_EQ(at.second.Terminate(), 0);
  EXPECT_EQ(at.program.Terminate(), 0);
}

// The program is killed (SIGKILL) while its resend's word is on its way, which the service takes 3 s late;
// the billing program starts it again and checks the prescription again at once. The new start knows
// the word the killed one had on its way until the bound of its exchange ([Server] TimeOut_Connect +
// TimeOut, here the least the settings allow: 8 s).
TEST(TarvenixPrescriptionLifeTest, AWordOnItsWayWhenTheProgramWasKilledIsKnownToItsNextStart) {
  LifeProgramFixture at;
  at.program.SetIni("tarvenix.ini", "Server", "TimeOut", "3000");
  at.program.SetIni("tarvenix.ini", "Server", "TimeOut_Connect", "5000");
  ASSERT_TRUE(at.Start()) << at.program.Failure();
  const std::vector<LifeStep> steps = {Step(Kind::ServiceDown),     Step(Kind::Check, 1),
                                       Step(Kind::Restart),         Step(Kind::ServiceUp),
                                       KilledDuringResend(0, 3000), Step(Kind::Check, 3)};
  const std::string differences = at.sequence.Run(steps);
  EXPECT_TRUE(differences.empty()) << differences << at.program.LogText();
  EXPECT_EQ(at.program.Terminate(), 0);
}

// A store that a database browser switched to WAL is put back in the program's journal mode when the
// program starts, and while it stays in WAL (switched again while the program runs) the sequences end
// as well.
TEST(TarvenixPrescriptionLifeTest, AStoreSwitchedToWalIsPutBackAndKeepsWorking) {
  LifeProgramFixture at;
  {
    core::CppSQLite3DB db;
    db.open(at.home.file("tarvenix.db"));
    db.execDML("CREATE TABLE BROWSED (A TEXT)");
  }
  SwitchToWal(at.home.file("tarvenix.db"));
  ASSERT_EQ(JournalMode(at.home.file("tarvenix.db")), "wal");
  ASSERT_TRUE(at.Start()) << at.program.Failure();
  EXPECT_EQ(JournalMode(at.home.file("tarvenix.db")), "delete");

  at.sequence.PrepareStoreWith(SwitchToWal);
  for (const auto& [name, steps] : KnownSequences()) {
    SCOPED_TRACE(name);
    const std::string differences = at.sequence.Run(steps);
    EXPECT_TRUE(differences.empty()) << differences << at.program.LogText();
  }
  EXPECT_EQ(at.program.Terminate(), 0);
}

}  // namespace
