// The real tarvenix where no user can see a window: no DISPLAY or WAYLAND_DISPLAY, as a copy started by
// bus activation without a desktop, or one that names a display that cannot be opened (left from a
// session that has ended), with its default settings (the standard result window on). No call and no
// step of the start may wait for a window: boxes go to the log and answer at once, a check answers its
// findings as with the result window switched off, and a stop at any moment of the start is heeded.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "automation/client/ClientSession.h"
#include "automation/client/NamedCalls.h"
#include "platform/processes/InstanceLock.h"
#include "shell/startup/QuvaDurApp.h"
#include "tests/check/SampleHeader.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/fixtures/UnusedX11Display.h"
#include "tests/support/programs/HelperProcess.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

using automation::ObjectRef;
using automation::Variant;
using tvxtest::EchoedFindings;
using tvxtest::Reply;
using tvxtest::WireTable;

// How long one call or start may take before it counts as waiting for a window: well above what the
// program needs on a loaded machine, and above the service time-out of the default settings (10 s).
constexpr int kBoundMs = 30000;

// The three objects of a check of the sample prescription, made in `session`.
struct SampleCheck {
  ObjectRef client, prescription, results;
};
SampleCheck MakeSampleCheck(quvadur::ClientSession& session) {
  SampleCheck check;
  EXPECT_EQ(session.CreateObject(u"QuvaDur.Client", check.client), automation::kOk);
  EXPECT_EQ(session.CreateObject(u"QuvaDur.Prescription", check.prescription), automation::kOk);
  EXPECT_EQ(session.CreateObject(u"QuvaDur.ResultSet", check.results), automation::kOk);
  if (check.prescription)
    tvxtest::FillSamplePrescription(*check.prescription);
  return check;
}

class TarvenixWithoutDisplayTest : public ::testing::Test {
 protected:
  // Runs `call` on a thread of the test, bounded; a call past the bound ends the program.
  bool Returns(const std::function<void()>& call) {
    return tvxtest::CallWithin(kBoundMs, call, [this] { m_program.Terminate(); });
  }

  bool Logged(const std::string& text) const { return m_program.LogText().find(text) != std::string::npos; }

  tvxtest::TempHome m_home;
  tvxtest::FakeService m_service;
  tvxtest::RunningTarvenix m_program{m_home};
};

TEST_F(TarvenixWithoutDisplayTest, ACheckAnswersItsFindingsAndMembersThatWouldOpenAWindowReturn) {
  m_service.Script().On("N0100", EchoedFindings());
  // No institution code yet (a check brings one): the resend of unsent checks refuses with its box.
  m_program.UseBroker(m_service.Port(), "");
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();
  auto session = m_program.Connect();
  const auto [client, prescription, results] = MakeSampleCheck(*session);
  ASSERT_TRUE(client && prescription && results);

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
  EXPECT_EQ(m_program.Terminate(), 0);
}

TEST_F(TarvenixWithoutDisplayTest, TheCertificateLoginAsksNobody) {
  // Without the broker every exchange is signed: a login is due and the selection window would open.
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();
  auto session = m_program.Connect();
  ObjectRef client;
  ASSERT_EQ(session->CreateObject(u"QuvaDur.Client", client), automation::kOk);
  Variant code;
  ASSERT_TRUE(Returns([&] { quvadur::CallMember(*client, u"LoginCert", {}, &code); }));
  EXPECT_NE(code.I4(), 0);
  EXPECT_TRUE(Logged("no display: the certificate selection window was not shown"));
  EXPECT_EQ(m_program.Terminate(), 0);
}

TEST_F(TarvenixWithoutDisplayTest, AStartWhoseCertificateProvidersDoNotLoadEndsAndFreesTheInstanceLock) {
  const std::string empty = m_home.file("no-providers");
  std::filesystem::create_directories(empty);
  m_program.Environment().insert(QStringLiteral("OPENSSL_MODULES"), QString::fromStdString(empty));
  ASSERT_TRUE(m_program.Launch());
  EXPECT_EQ(m_program.WaitForExit(kBoundMs), 1);
  EXPECT_NE(m_program.Failure().find("재설치해 주십시오."), std::string::npos) << m_program.Failure();

  plat::InstanceLock lock(shell::CQuvaDurApp::kInstanceLockName);
  EXPECT_EQ(lock.TryAcquire(), plat::InstanceLock::Result::Acquired);
  lock.Release();
  // The next start is the resident program.
  m_program.Environment().remove(QStringLiteral("OPENSSL_MODULES"));
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();
  EXPECT_EQ(m_program.Terminate(), 0);
}

// With [Log] Debug on, the run's own log file begins with the start's first trace lines, those written
// before the settings were read and before the main frame made the file.
TEST_F(TarvenixWithoutDisplayTest, ADebugRunsFileBeginsWithTheStartsFirstLines) {
  m_program.SetIni("tarvenix.ini", "Log", "Log", "1");
  m_program.SetIni("tarvenix.ini", "Log", "Debug", "1");
  ASSERT_TRUE(m_program.Start()) << m_program.Failure();
  EXPECT_EQ(m_program.Terminate(), 0);
  std::string debugFile;
  for (const auto& entry : std::filesystem::directory_iterator(m_home.file("log")))
    if (entry.path().filename().string().find("_1.txt") != std::string::npos)
      debugFile = entry.path().filename().string();
  ASSERT_FALSE(debugFile.empty()) << "no debug file";
  std::istringstream lines(m_home.read("log/" + debugFile));
  std::vector<std::string> first;
  for (std::string line; first.size() < 3 && std::getline(lines, line);)
    first.push_back(line.substr(line.find('\t') + 1));
  EXPECT_EQ(first, (std::vector<std::string>{"16\tCQuvaDurApp::InitInstance() start (0)\r",
                                             "16\tCMainFrame::LoadFrame() start (0)\r",
                                             "16\tCMainFrame::OnCreate() start (0)\r"}))
      << m_program.LogText();
}

// Without the session bus the program cannot serve: its box says so in the words of a Linux desktop
// (the session bus, D-Bus), not of Windows (OLE), and the start ends with 1.
TEST_F(TarvenixWithoutDisplayTest, WithoutTheSessionBusTheBoxSaysWhatFailed) {
  ASSERT_TRUE(m_program.StartBus());
  m_program.Environment().insert(
      QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
      QStringLiteral("unix:path=") + QString::fromStdString(m_home.file("no-bus")));
  ASSERT_TRUE(m_program.Launch());
  EXPECT_EQ(m_program.WaitForExit(kBoundMs), 1);
  const std::string said = m_program.Failure();
  EXPECT_NE(said.find("[MSG] 세션 버스(D-Bus)에 연결할 수 없어 청구 프로그램의 요청을 받을 수 없습니다."),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("OLE"), std::string::npos) << said;
}

TEST_F(TarvenixWithoutDisplayTest, ASigtermDuringTheStartEndsIt) {
  // A self-update's start waits for the previous instance, which still holds the instance lock.
  plat::InstanceLock previous(shell::CQuvaDurApp::kInstanceLockName);
  ASSERT_EQ(previous.TryAcquire(), plat::InstanceLock::Result::Acquired);
  ASSERT_TRUE(m_program.Launch({QStringLiteral("/AutoUpdate"), QStringLiteral("-Embedding")}));
  ASSERT_TRUE(m_program.WaitUntilHandling(SIGTERM, kBoundMs));
  EXPECT_EQ(m_program.Terminate(kBoundMs), 0);
  EXPECT_FALSE(m_program.OwnsName());
}

// The environment of an ended session: a display is named, but nothing can be opened there. The program
// runs without windows, says so once in its log, claims its name and answers a check.
TEST(TarvenixWithAnUnopenableDisplay, RunsWithoutWindowsAndAnswersACheck) {
  const QString display = tvxtest::UnusedX11Display();
  const struct {
    const char* what;
    std::vector<std::pair<QString, QString>> environment;
    const char* logged;
  } cases[] = {
      {"DISPLAY naming no X server", {{QStringLiteral("DISPLAY"), display}}, "DISPLAY="},
      {"WAYLAND_DISPLAY naming no compositor",
       {{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("tvx-no-compositor")}},
       "WAYLAND_DISPLAY=tvx-no-compositor"},
      {"the X11 platform asked for, on a DISPLAY naming no X server",
       {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}, {QStringLiteral("DISPLAY"), display}},
       "QT_QPA_PLATFORM=xcb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tvxtest::TempHome home;
    tvxtest::FakeService service;
    service.Script().On("N0100", EchoedFindings());
    tvxtest::RunningTarvenix program(home);
    program.UseBroker(service.Port());
    // As on a desktop: no platform chosen beforehand, unless the case chooses one.
    program.Environment().remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const auto& [name, value] : c.environment)
      program.Environment().insert(name, value);
    if (!program.Start()) {
      ADD_FAILURE() << program.Failure();
      continue;
    }

    int code = -1, found = -1;
    ASSERT_TRUE(tvxtest::CallWithin(
        kBoundMs,
        [&] {
          const SampleCheck check = MakeSampleCheck(*program.Connect());
          ASSERT_TRUE(check.client && check.prescription && check.results);
          Variant value;
          quvadur::CallMember(*check.client, u"Check", {check.prescription, check.results}, &value);
          code = value.I4();
          quvadur::GetProperty(*check.results, u"Totalcnt", value);
          found = value.I4();
        },
        [&] { program.Terminate(); }));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(program.Terminate(), 0) << program.Failure();
    const std::string log = program.LogText();
    EXPECT_NE(log.find("no display: the result window was not shown"), std::string::npos) << log;
    const size_t said = log.find("could not be opened");
    ASSERT_NE(said, std::string::npos) << log;
    EXPECT_EQ(log.find("could not be opened", said + 1), std::string::npos) << "said once";
    EXPECT_NE(log.rfind(c.logged, said), std::string::npos) << log;
  }
}

std::string ProcFile(tvxtest::RunningTarvenix& program, const char* name) {
  std::ifstream in("/proc/" + std::to_string(program.Process().processId()) + "/" + name);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The processor time the program's main thread has had since it was forked, in ms; -1 once it cannot be
// read (the program ended).
double ProcessorMs(tvxtest::RunningTarvenix& program) {
  std::istringstream in(ProcFile(program, "schedstat"));
  long long ns = -1;
  return in >> ns ? static_cast<double>(ns) / 1e6 : -1;
}

// Waits (bounded) until `reached` holds or the program ended, polling.
template <typename Reached>
void PollUntil(tvxtest::RunningTarvenix& program, Reached reached) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (ProcessorMs(program) >= 0 && !reached() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// Whether the program's own code has taken the stop signals over from the default: they are held (its
// first code, once the dynamic loader has mapped and linked the libraries) or handled (its main).
bool TookTheStopSignals(tvxtest::RunningTarvenix& program) {
  const pid_t pid = static_cast<pid_t>(program.Process().processId());
  const unsigned long long stop = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1));
  return (tvxtest::SignalSet(pid, "SigBlk") & stop) == stop ||
         (tvxtest::SignalSet(pid, "SigCgt") & stop) == stop;
}

// SIGTERM at moments of the start, from the end of the dynamic loader's work (the program's libraries
// mapped and linked, its first code run) to the start done: each start ends by its own path, with 0. A
// moment is the processor time the program has had since its first code held the signals, so that it
// is the same step of the start on a busy machine. (What comes before, while the loader maps the
// libraries and nothing of the program runs, ends it the default way: app/README.md.)
TEST(TarvenixStoppedDuringItsStart, EndsWithZeroWhateverTheMoment) {
  for (const double moment : {0.0, 1.0, 2.0, 5.0, 10.0, 20.0, 40.0, 80.0}) {
    SCOPED_TRACE(std::to_string(moment) + " ms of processor time after the loader's work");
    tvxtest::TempHome home;
    tvxtest::RunningTarvenix program(home);
    ASSERT_TRUE(program.Launch());
    PollUntil(program, [&] { return TookTheStopSignals(program); });
    const double held = ProcessorMs(program);
    PollUntil(program, [&] { return ProcessorMs(program) - held >= moment; });
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(kBoundMs), 0) << program.Failure();
  }
}

}  // namespace
