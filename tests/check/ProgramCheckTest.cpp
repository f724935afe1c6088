// Checks through the running program, as a billing program makes them: tarvenix on a private bus with
// the fake service as its broker, driven through the client library.
#include <gtest/gtest.h>

#include <csignal>

#include <atomic>
#include <string>
#include <thread>

#include "automation/client/NamedCalls.h"
#include "tests/check/SampleHeader.h"
#include "tests/support/FakeService.h"
#include "tests/support/ReferenceDbFixture.h"
#include "tests/support/RunningTarvenix.h"
#include "tests/support/TempHome.h"

namespace {

using automation::ObjectRef;
using automation::Variant;

constexpr int kBoundMs = 60000;  // far beyond any rule's budget: only a frozen program takes this long

class ProgramCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.UseBroker(service_.Port());
    program_.SetIni("tarvenix.ini", "Option", "Standard_Result_Window", "0");
  }

  // A client session's check of the sample prescription with two drugs; the member's answer.
  // The checks the service received (the program's own background exchanges aside).
  size_t ChecksReceived() {
    size_t n = 0;
    for (const auto& message : service_.Script().Received())
      n += message.msgCode == "N0100";
    return n;
  }

  int RunCheck(const char16_t* member) {
    auto session = program_.Connect();
    ObjectRef client, prescription, results;
    if (session->CreateObject(u"QuvaDur.Client", client) != automation::kOk ||
        session->CreateObject(u"QuvaDur.Prescription", prescription) != automation::kOk ||
        session->CreateObject(u"QuvaDur.ResultSet", results) != automation::kOk)
      return -1;
    for (const auto& [name, value] : tvxtest::kSampleHeader)
      quvadur::PutProperty(*prescription, name, Variant(std::u16string(value)));
    for (const auto& [code, ingredient] :
         {std::pair{u"641900010", u"111001ATB"}, {u"642100020", u"222001ATB"}})
      quvadur::CallMember(
          *prescription, u"AddMedicine",
          {int32_t{3}, code, u"약", ingredient, u"성분", 1.0f, 3.0f, int32_t{3}, u"A", u"1", u""});
    Variant answer;
    if (quvadur::CallMember(*client, member, {Variant(prescription), Variant(results)}, &answer) !=
        automation::kOk)
      return -1;
    return answer.I4();
  }

  // A frozen program cannot end on its own: killing it makes the calls waiting on it fail.
  void Unfreeze() { program_.Signal(SIGKILL); }

  tvxtest::TempHome home_;
  tvxtest::FakeService service_;
  tvxtest::RunningTarvenix program_{home_};
};

// The reference data arrives from the sync server; a rule statement in it that never ends must not
// freeze the program: the check answers with the reference-data error once the statement's budget is
// spent, and a client that comes meanwhile is answered too.
TEST_F(ProgramCheckTest, ARuleThatNeverEndsAnswersAtItsBudgetAndTheProgramServesOthers) {
  {
    tvxtest::ReferenceDbFixture reference(home_.file("m.db"));
    reference.SetRule("00",
                      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                      "SELECT x FROM c WHERE x = 0 AND '%s' <> ''");
  }
  ASSERT_TRUE(program_.Start()) << program_.Failure();

  std::atomic<bool> checking{false};
  int code = -1;
  bool otherServed = false;
  std::u16string otherText;
  std::thread other([&] {
    while (!checking.load())
      std::this_thread::yield();
    otherServed = tvxtest::CallWithin(
        kBoundMs,
        [&] {
          auto session = program_.Connect();
          ObjectRef client;
          if (session->CreateObject(u"QuvaDur.Client", client) == automation::kOk) {
            Variant text;
            if (quvadur::GetProperty(*client, u"LastErrorMsg", text) == automation::kOk)
              otherText = text.BStr();
          }
        },
        [&] { Unfreeze(); });
  });
  const bool answered = tvxtest::CallWithin(
      kBoundMs,
      [&] {
        checking = true;
        code = RunCheck(u"CheckOnlyFirstStep");
      },
      [&] { Unfreeze(); });
  checking = true;
  other.join();

  EXPECT_TRUE(answered) << "the check froze the program";
  EXPECT_EQ(code, 11002);
  EXPECT_TRUE(otherServed);
  EXPECT_FALSE(otherText.empty());
  const std::string log = program_.LogText();
  EXPECT_NE(log.find("[00] SQLITE_INTERRUPT[9]: the rule statement ran past its budget"), std::string::npos)
      << log;
  EXPECT_EQ(ChecksReceived(), 0u) << "the first step sends nothing";

  // The full check says the same and sends nothing either.
  EXPECT_TRUE(tvxtest::CallWithin(
      kBoundMs, [&] { code = RunCheck(u"Check"); }, [&] { Unfreeze(); }));
  EXPECT_EQ(code, 11002);
  EXPECT_EQ(ChecksReceived(), 0u);
  EXPECT_EQ(program_.Terminate(), 0);
}

}  // namespace
