// The real tarvenix where no user can see a window: no DISPLAY or WAYLAND_DISPLAY, as a copy started by
// bus activation without a desktop, with its default settings (the standard result window on). No call
// and no step of the start may wait for a window: boxes go to the log and answer at once, a check answers
// its findings as with the result window switched off, and a stop during the start is heeded.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "automation/client/NamedCalls.h"
#include "platform/InstanceLock.h"
#include "shell/QuvaDurApp.h"
#include "tests/check/SampleHeader.h"
#include "tests/support/FakeService.h"
#include "tests/support/RunningTarvenix.h"
#include "tests/support/TempHome.h"

namespace {

using automation::ObjectRef;
using automation::Variant;
using tvxtest::Reply;
using tvxtest::WireTable;

// How long one call or start may take before it counts as waiting for a window: well above what the
// program needs on a loaded machine, and above the service time-out of the default settings (10 s).
constexpr int kBoundMs = 30000;

class TarvenixWithoutDisplayTest : public ::testing::Test {
 protected:
  // Runs `call` on a thread of the test, bounded; a call past the bound ends the program.
  bool Returns(const std::function<void()>& call) {
    return tvxtest::CallWithin(kBoundMs, call, [this] { program_.Terminate(); });
  }

  bool Logged(const std::string& text) const { return program_.LogText().find(text) != std::string::npos; }

  tvxtest::TempHome home_;
  tvxtest::FakeService service_;
  tvxtest::RunningTarvenix program_{home_};
};

TEST_F(TarvenixWithoutDisplayTest, ACheckAnswersItsFindingsAndMembersThatWouldOpenAWindowReturn) {
  // The service answers with the findings the request carried (the local pair finding).
  Reply findings = Reply::Status('2');
  findings.transform = [](const tvxtest::ReceivedMessage& msg, std::string) {
    return tvxtest::EncodeBody({msg.tables.size() >= 3 ? msg.tables[2] : WireTable()});
  };
  service_.Script().On("N0100", findings);
  // No institution code yet (a check brings one): the resend of unsent checks refuses with its box.
  program_.UseBroker(service_.Port(), "");
  ASSERT_TRUE(program_.Start()) << program_.Failure();
  auto session = program_.Connect();
  ObjectRef client, prescription, results;
  ASSERT_EQ(session->CreateObject(u"QuvaDur.Client", client), automation::kOk);
  ASSERT_EQ(session->CreateObject(u"QuvaDur.Prescription", prescription), automation::kOk);
  ASSERT_EQ(session->CreateObject(u"QuvaDur.ResultSet", results), automation::kOk);
  tvxtest::FillSamplePrescription(*prescription);

  struct Case {
    const char* what;
    std::function<void(Variant&)> call;
    Variant answer;
    std::string logged;  // the text of the box that nobody saw
  };
  const std::vector<Case> cases = {
      {"SendUnreportedResults without institution code",
       [&](Variant& out) { quvadur::CallMember(*client, u"SendUnreportedResults", {}, &out); },
       Variant(int32_t{13001}), "요양기관코드 설정이 안되었습니다."},
      {"InputRstReason with a bad exam kind",
       [&](Variant& out) {
         quvadur::CallMember(*client, u"InputRstReason",
                             {u"8005121234567", u"12345", u"641900010", u"111001ATB", u"642100020",
                              u"222001ATB", u"X", u"T", u"사유", u""},
                             &out);
       },
       Variant(int32_t{-1}), "오류코드:-1"},
      {"CheckSWVersion that fails",
       [&](Variant& out) {
         quvadur::CallMember(*client, u"CheckSWVersion", {u"123", u"1.0"}, &out);
       },
       Variant(int32_t{13001}), "오류코드:13001"},
      {"GetBizStdInfoURL without a browser",
       [&](Variant& out) { quvadur::CallMember(*client, u"GetBizStdInfoURL", {}, &out); }, Variant(false),
       "서비스를 준비중 입니다."},
      {"SearchStandInfo without a browser",
       [&](Variant& out) { quvadur::CallMember(*client, u"SearchStandInfo", {u"1"}, &out); }, Variant(false),
       "서비스를 준비중 입니다."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Variant out;
    ASSERT_TRUE(Returns([&] { c.call(out); }));
    EXPECT_TRUE(out == c.answer);
    EXPECT_TRUE(Logged(c.logged));
  }
  Variant code;
  ASSERT_TRUE(Returns([&] { quvadur::CallMember(*client, u"Check", {prescription, results}, &code); }));
  EXPECT_EQ(code.I4(), 0);
  Variant count, message, index;
  quvadur::GetProperty(*results, u"Totalcnt", count);
  EXPECT_EQ(count.I4(), 1);
  quvadur::CallMember(*results, u"NextResult", {});
  quvadur::GetProperty(*results, u"Message", message);
  quvadur::GetProperty(*results, u"Index", index);
  EXPECT_EQ(message.BStr(), u"병용 시 출혈 위험 증가");
  EXPECT_TRUE(Logged("no display: the result window was not shown"));

  // The question about a doubtful reason text counts as closed without an answer: the text stays typed.
  Variant added;
  ASSERT_TRUE(Returns([&] {
    quvadur::CallMember(*results, u"AddReport", {index, u"T", u"ㅋㅋㅋ"}, &added);
  }));
  EXPECT_EQ(added.I4(), 0);
  EXPECT_TRUE(Logged("수정하시겠습니까?"));
  EXPECT_EQ(program_.Terminate(), 0);
}

TEST_F(TarvenixWithoutDisplayTest, TheCertificateLoginAsksNobody) {
  // Without the broker every exchange is signed: a login is due and the selection window would open.
  ASSERT_TRUE(program_.Start()) << program_.Failure();
  auto session = program_.Connect();
  ObjectRef client;
  ASSERT_EQ(session->CreateObject(u"QuvaDur.Client", client), automation::kOk);
  Variant code;
  ASSERT_TRUE(Returns([&] { quvadur::CallMember(*client, u"LoginCert", {}, &code); }));
  EXPECT_NE(code.I4(), 0);
  EXPECT_TRUE(Logged("no display: the certificate selection window was not shown"));
  EXPECT_EQ(program_.Terminate(), 0);
}

TEST_F(TarvenixWithoutDisplayTest, AStartWhoseCertificateProvidersDoNotLoadEndsAndFreesTheInstanceLock) {
  const std::string empty = home_.file("no-providers");
  std::filesystem::create_directories(empty);
  program_.Environment().insert(QStringLiteral("OPENSSL_MODULES"), QString::fromStdString(empty));
  ASSERT_TRUE(program_.Launch());
  EXPECT_EQ(program_.WaitForExit(kBoundMs), 1);
  EXPECT_NE(program_.Failure().find("재설치해 주십시오."), std::string::npos) << program_.Failure();

  plat::InstanceLock lock(shell::CQuvaDurApp::kInstanceLockName);
  EXPECT_EQ(lock.TryAcquire(), plat::InstanceLock::Result::Acquired);
  lock.Release();
  // The next start is the resident program.
  program_.Environment().remove(QStringLiteral("OPENSSL_MODULES"));
  ASSERT_TRUE(program_.Start()) << program_.Failure();
  EXPECT_EQ(program_.Terminate(), 0);
}

TEST_F(TarvenixWithoutDisplayTest, ASigtermDuringTheStartEndsIt) {
  // A self-update's start waits for the previous instance, which still holds the instance lock.
  plat::InstanceLock previous(shell::CQuvaDurApp::kInstanceLockName);
  ASSERT_EQ(previous.TryAcquire(), plat::InstanceLock::Result::Acquired);
  ASSERT_TRUE(program_.Launch({QStringLiteral("/AutoUpdate"), QStringLiteral("-Embedding")}));
  ASSERT_TRUE(program_.WaitUntilHandling(SIGTERM, kBoundMs));
  EXPECT_EQ(program_.Terminate(kBoundMs), 0);
  EXPECT_FALSE(program_.OwnsName());
}

}  // namespace
