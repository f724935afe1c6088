// A billing program that drops many objects at once, as one that ends a day's batch of checks: the
// program releases every one of them, and the billing program's next call is answered.
#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

#include "automation/HResult.h"
#include "automation/client/ClientSession.h"
#include "automation/client/NamedCalls.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

using automation::HRESULT;
using automation::ObjectRef;

// Fault: the bus transport counted each release as one of the client's waiting calls (64 at most) and
// answered the 65th and later "retry later", which a release never reads: the objects stayed alive for
// the program's life, and a call right behind them could answer RPC_E_SERVERCALL_RETRYLATER.
TEST(TarvenixObjectRelease, SixHundredObjectsDroppedAtOnceAreAllReleasedAndTheNextCallIsAnswered) {
  constexpr int kDropped = 600;
  tvxtest::TempHome home;
  tvxtest::RunningTarvenix program(home);
  program.SetIni("tarvenix.ini", "Log", "Log", "1");
  program.SetIni("tarvenix.ini", "Log", "Debug", "1");  // the debug log records each final release
  ASSERT_TRUE(program.Start()) << program.Failure();

  HRESULT created = automation::kUnexpected, answered = automation::kUnexpected;
  bool released = false;
  ASSERT_TRUE(tvxtest::CallWithin(
      120000,
      [&] {
        auto session = program.Connect();
        ObjectRef client;
        created = session->CreateObject(u"QuvaDur.Client", client);
        std::vector<ObjectRef> dropped(kDropped);
        for (int i = 0; i < kDropped && created == automation::kOk; ++i)
          created = session->CreateObject(i % 2 ? u"QuvaDur.Prescription" : u"QuvaDur.ResultSet", dropped[i]);
        if (created != automation::kOk)
          return;
        dropped.clear();  // their releases go out at once, unanswered
        automation::Variant text;
        answered = quvadur::GetProperty(*client, u"LastErrorMsg", text);
        released = program.WaitForFinalReleases(kDropped, 60000);  // the client object is still held
      },
      [&] { program.Signal(SIGKILL); }));
  EXPECT_EQ(created, automation::kOk);
  EXPECT_EQ(answered, automation::kOk) << std::hex << answered;
  EXPECT_TRUE(released) << program.FinalReleases() << " of " << kDropped << " objects released";
  EXPECT_EQ(program.Terminate(), 0);
}

}  // namespace
