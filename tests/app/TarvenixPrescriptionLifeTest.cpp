// One prescription's life through the running program (docs/prescription-life.md): tarvenix on a
// private bus with the fake service as its broker, which keeps what it holds for each prescription. The
// sequences that once left the service holding what the billing program had withdrawn or replaced end
// with the service holding the billing program's last word answered 0: a cancellation in unsent mode of
// a prescription the service held, a check again that failed while another process held the program's
// database past its wait after a new start, and a renumbering of a prescription kept for later.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fakes/FakeService.h"
#include "tests/support/fakes/HeldPrescriptions.h"
#include "tests/support/fixtures/ReferenceDbFixture.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/PrescriptionSequence.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

using tvxtest::LifeStep;
using Kind = LifeStep::Kind;

constexpr int kWaitMs = 300;

LifeStep Step(Kind kind, unsigned drugs = 1) {
  LifeStep step;
  step.kind = kind;
  step.drugs = drugs;
  return step;
}

TEST(TarvenixPrescriptionLifeTest, TheServiceEndsWithTheLastWordAnswered) {
  LifeStep heldCheck = Step(Kind::Check, 3);
  heldCheck.hold = LifeStep::Hold::Long;
  heldCheck.exclusive = true;
  const struct {
    const char* name;
    std::vector<LifeStep> steps;
  } cases[] = {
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

  tvxtest::TempHome home;
  tvxtest::FakeService service;
  tvxtest::HeldPrescriptions held(service.Script());
  tvxtest::RunningTarvenix program(home);
  program.UseBroker(service.Port(), "11111111");
  program.SetIni("tarvenix.ini", "Option", "Standard_Result_Window", "0");
  program.Environment().insert(QStringLiteral("TARVENIX_STORE_WAIT_MS"), QString::number(kWaitMs));
  // Reference data without findings, so that every version of the prescriptions may be kept.
  { tvxtest::ReferenceDbFixture reference(home.file("m.db")); }
  ASSERT_TRUE(program.Start()) << program.Failure();
  tvxtest::RunningLifeProgram running(program, home.path(), true);
  ASSERT_TRUE(running.Connect());

  tvxtest::LifeSequence sequence({&running}, held, home.file("tarvenix.db"), kWaitMs);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string differences = sequence.Run(c.steps);
    EXPECT_TRUE(differences.empty()) << differences << program.LogText();
  }
  EXPECT_EQ(program.Terminate(), 0);
}

}  // namespace
