// A billing program keeps its objects while tarvenix restarts: its self-update restarts it, or after a
// crash the bus starts the next one for the program's next creation. Every run numbers its objects from
// 1, so the old objects' paths are the new objects' paths too; the old objects reach only the run that
// made them, which has ended.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>

#include "automation/HResult.h"
#include "automation/client/ClientSession.h"
#include "automation/client/NamedCalls.h"
#include "automation/client/RemoteObject.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

using automation::ObjectRef;
using automation::Variant;

QString PathOf(const ObjectRef& object) {
  const auto* remote = dynamic_cast<const quvadur::RemoteObject*>(object.get());
  return remote ? remote->path() : QString();
}

// Calls on an object of the ended run answer RPC_E_DISCONNECTED at once and never read or write the new
// run's object of the same path; as an argument it is refused; dropping it releases nothing of the new
// run, whose objects go on working.
TEST(TarvenixRestart, ObjectsOfTheEndedRunAnswerAnErrorAndLeaveTheNewRunsObjectsAlone) {
  const struct {
    const char* name;
    std::function<bool(tvxtest::RunningTarvenix&)> restart;
  } cases[] = {
      {"restarted",
       [](tvxtest::RunningTarvenix& program) {
         return program.Terminate() == 0 && program.Start();
       }},
      // The next creation has the bus start the next run.
      {"crashed",
       [](tvxtest::RunningTarvenix& program) {
         program.Signal(SIGKILL);
         return program.WaitForExit() == -1;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tvxtest::TempHome home;
    tvxtest::RunningTarvenix program(home);
    ASSERT_TRUE(program.Start()) << program.Failure();
    auto session = program.Connect();
    ObjectRef oldClient, oldPrescription;
    ASSERT_TRUE(tvxtest::CallWithin(
        60000,
        [&] {
          ASSERT_EQ(session->CreateObject(u"QuvaDur.Client", oldClient), automation::kOk);
          ASSERT_EQ(session->CreateObject(u"QuvaDur.Prescription", oldPrescription), automation::kOk);
          ASSERT_EQ(quvadur::PutProperty(*oldPrescription, u"PatNm", Variant(u"김철수")), automation::kOk);
        },
        [&] { program.Terminate(); }));
    ASSERT_TRUE(c.restart(program)) << program.Failure();

    ASSERT_TRUE(tvxtest::CallWithin(
        60000,
        [&] {
          ObjectRef client, prescription, results;
          ASSERT_EQ(session->CreateObject(u"QuvaDur.Client", client), automation::kOk);
          ASSERT_EQ(session->CreateObject(u"QuvaDur.Prescription", prescription), automation::kOk);
          ASSERT_EQ(session->CreateObject(u"QuvaDur.ResultSet", results), automation::kOk);
          ASSERT_EQ(quvadur::PutProperty(*prescription, u"PatNm", Variant(u"이영희")), automation::kOk);
          // What makes the fault: the new objects have the old ones' paths.
          ASSERT_EQ(PathOf(prescription), PathOf(oldPrescription));
          ASSERT_EQ(PathOf(client), PathOf(oldClient));

          Variant name;
          automation::ErrorInfo error;
          EXPECT_EQ(quvadur::GetProperty(*oldPrescription, u"PatNm", name, &error),
                    automation::kDisconnected);
          EXPECT_NE(name, Variant(u"이영희"));
          EXPECT_NE(error.description.find(u"tarvenix was restarted"), std::u16string::npos);
          EXPECT_EQ(quvadur::PutProperty(*oldPrescription, u"PatNm", Variant(u"박민수")),
                    automation::kDisconnected);
          Variant code;
          error = {};
          EXPECT_EQ(
              quvadur::CallMember(*client, u"CheckOnlyFirstStep", {oldPrescription, results}, &code, &error),
              automation::kDisconnected);
          EXPECT_EQ(error.argIndex, 0);
          EXPECT_EQ(quvadur::CallMember(*oldClient, u"CheckOnlyFirstStep", {prescription, results}, &code),
                    automation::kDisconnected);

          // Dropped, the old objects release nothing of the new run.
          oldPrescription.reset();
          oldClient.reset();
          EXPECT_EQ(quvadur::GetProperty(*prescription, u"PatNm", name), automation::kOk);
          EXPECT_EQ(name, Variant(u"이영희"));
          Variant lastError;
          EXPECT_EQ(quvadur::GetProperty(*client, u"LastErrorMsg", lastError), automation::kOk);
        },
        [&] { program.EndBus(); }));
    program.EndBus();
  }
}

}  // namespace
