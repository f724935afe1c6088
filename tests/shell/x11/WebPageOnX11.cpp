// The drug page through the bus on a real X server (the test runs it under xvfb-run), the program run
// as the user the test runs as (root under CI, where the web engine refuses its sandbox): the program
// loads its web engine module, the page's window shows the page of a loopback https server (grabbed
// into <folder>/web-page.png), SearchMediInfo answers once the window is closed, and a fresh client
// is served; a page the site does not answer shows the program's own Korean page
// (<folder>/web-page-unreachable.png). Then the engine's helper processes die while the page is open: the
// program says that the page cannot be shown, the member answers false, and the program still serves.
//   tvx-shell-WebPageOnX11 <folder>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "automation/client/NamedCalls.h"
#include "platform/text/Text.h"
#include "tests/support/fakes/LoopbackWebServer.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/HelperProcess.h"
#include "tests/support/programs/RunningTarvenix.h"
#include "tests/support/widgets/X11Windows.h"
#include "tests/support/widgets/XcbPlatform.h"

namespace {

using automation::ObjectRef;
using automation::Variant;

// Starting the engine and its first page process takes seconds on a loaded machine; a broken case
// waits this long before it fails.
constexpr int kGuardMs = 90000;
constexpr char kDrugCode[] = "641900010";
// A drug whose page the site does not answer.
constexpr char kUnansweredCode[] = "641900020";
constexpr char kOwnPageShown[] = "could not be loaded; the program's own page is shown";

int g_failures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "web page on X11: %s\n", what.c_str());
  ++g_failures;
}

// SearchMediInfo called by a client of its own on a thread of its own, as a billing program calls it.
class PageCall {
 public:
  explicit PageCall(tvxtest::RunningTarvenix& program, std::u16string code = u"641900010") {
    m_thread = std::thread([this, &program, code] {
      auto session = program.Connect();
      ObjectRef client;
      if (session && session->CreateObject(u"QuvaDur.Client", client) == automation::kOk && client) {
        Variant answer;
        const automation::HRESULT hr =
            quvadur::CallMember(*client, u"SearchMediInfo", {Variant(code)}, &answer);
        if (hr == automation::kOk && answer.type() == automation::VarType::Bool)
          m_answer = answer.Bool() ? 1 : 0;
      }
      m_done = true;
    });
  }
  ~PageCall() { m_thread.join(); }
  bool Done() const { return m_done; }
  // 1 (true), 0 (false), or -1 when the call failed.
  int Answer() const { return m_answer; }

 private:
  std::thread m_thread;
  std::atomic<bool> m_done{false};
  std::atomic<int> m_answer{-1};
};

// Saves what the screen shows of `window` once it shows more than one colour (a window is mapped
// before it is painted).
bool SaveGrab(xcb_window_t window, const std::string& path) {
  QImage shot;
  auto painted = [&] {
    QScreen* screen = QGuiApplication::primaryScreen();
    shot = screen ? screen->grabWindow(window).toImage() : QImage();
    if (shot.isNull())
      return false;
    const QRgb first = shot.pixel(0, 0);
    for (int y = 0; y < shot.height(); y += 4)
      for (int x = 0; x < shot.width(); x += 4)
        if (shot.pixel(x, y) != first)
          return true;
    return false;
  };
  if (!tvxtest::RunUntil(painted, kGuardMs) || !shot.save(QString::fromStdString(path)))
    return false;
  std::printf("saved %s (%dx%d)\n", path.c_str(), shot.width(), shot.height());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Fail("usage: tvx-shell-WebPageOnX11 <folder>");
    return 1;
  }
  QApplication app(argc, argv);
  if (const int missing = uitest::XcbMissing("web page on X11"))
    return missing;
  const std::string out = argv[1];
  uitest::X11Windows windows;
  if (!windows.Connected()) {
    Fail("no X server");
    return 1;
  }

  tvxtest::TempHome home;
  tvxtest::LoopbackWebServer https(tvxtest::LoopbackWebServer::Scheme::Https);
  const std::string pagePath =
      std::string("/st/StfMedsearch/rrMedSearchView.do?div=DUR&mgds_cd=") + kDrugCode;
  https.Page(pagePath, "<html><body style='font-size:28px'><h1>약품정보조회</h1><p>" +
                           std::string(kDrugCode) + "</p></body></html>");
  https.HangUp(std::string("/st/StfMedsearch/rrMedSearchView.do?div=DUR&mgds_cd=") + kUnansweredCode);
  tvxtest::RunningTarvenix program(home);
  if (!program.UseDisplay()) {
    Fail("the test has no DISPLAY");
    return 1;
  }
  program.SetIni("tarvenix.ini", "Server", "MediInfoURL", https.Url(""));
  // The loopback server's certificate is its own; the engine takes it as if it were installed.
  program.Environment().insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                               QStringLiteral("--ignore-certificate-errors"));
  if (!program.Start()) {
    Fail("tarvenix did not start: " + program.Failure());
    return 1;
  }
  auto pageAsked = [&](size_t times) {
    size_t asked = 0;
    for (const std::string& path : https.Requests())
      asked += path == pagePath ? 1 : 0;
    return asked >= times;
  };
  // A call that never returns is ended with the program, which makes it fail.
  auto finish = [&](PageCall& call) {
    if (!tvxtest::RunUntil([&] { return call.Done(); }, kGuardMs)) {
      Fail("SearchMediInfo did not return");
      program.Terminate();
      tvxtest::RunUntil([&] { return call.Done(); }, kGuardMs);
    }
  };

  // The window titled `title` once it shows and the page has been asked for `pages` times; none when the
  // call returned first or the bound passed.
  auto waitForWindow = [&](const std::string& title, size_t pages, const PageCall& call) {
    std::optional<xcb_window_t> window;
    tvxtest::RunUntil(
        [&] {
          window = windows.Find(title);
          return (window && pageAsked(pages)) || call.Done();
        },
        kGuardMs);
    return window && pageAsked(pages) ? window : std::nullopt;
  };

  // The page opens, is shown and closed by the user: the member answers true.
  {
    PageCall call(program);
    const std::optional<xcb_window_t> page = waitForWindow("약품정보조회", 1, call);
    if (!page) {
      Fail("the drug page's window did not show the page; the program " +
           std::string(program.Process().state() == QProcess::NotRunning ? "ended" : "runs") + "\n" +
           program.Failure() + program.LogText());
    } else {
      if (!SaveGrab(*page, out + "/web-page.png"))
        Fail("the page could not be grabbed");
      windows.Close(*page);
    }
    finish(call);
    if (call.Answer() != 1)
      Fail("SearchMediInfo answered " + std::to_string(call.Answer()) + " for a page shown and closed");
  }
  if (!program.ServesAFreshClient())
    Fail("a fresh client was not served after the page");

  // The site does not answer: the window shows the program's own Korean page, not the engine's English
  // one; closed by the user, the member answers true.
  {
    PageCall call(program, plat::Utf8ToUtf16(kUnansweredCode));
    std::optional<xcb_window_t> page;
    tvxtest::RunUntil(
        [&] {
          page = windows.Find("약품정보조회");
          return (page && program.LogText().find(kOwnPageShown) != std::string::npos) || call.Done();
        },
        kGuardMs);
    if (!page || program.LogText().find(kOwnPageShown) == std::string::npos) {
      Fail("the page of a site that does not answer was not the program's own:\n" + program.LogText());
    } else {
      if (!SaveGrab(*page, out + "/web-page-unreachable.png"))
        Fail("the page could not be grabbed");
      windows.Close(*page);
    }
    finish(call);
    if (call.Answer() != 1)
      Fail("SearchMediInfo answered " + std::to_string(call.Answer()) + " for a page shown and closed");
  }

  // The engine's helper processes die while the page is open: the page cannot be shown.
  {
    PageCall call(program);
    const std::optional<xcb_window_t> page = waitForWindow("약품정보조회", 2, call);
    if (!page) {
      Fail("the drug page did not open a second time");
    } else {
      const pid_t pid = static_cast<pid_t>(program.Process().processId());
      const std::vector<pid_t> helpers = tvxtest::DescendantsWith(pid, "QtWebEngineProcess");
      if (helpers.empty())
        Fail("the web engine has no helper process");
      for (const pid_t helper : helpers)
        ::kill(helper, SIGKILL);
      const std::optional<xcb_window_t> message = waitForWindow("DUR 서비스", 0, call);
      if (!message) {
        Fail("no message that the page cannot be shown");
      } else {
        if (!SaveGrab(*message, out + "/web-page-lost.png"))
          Fail("the message could not be grabbed");
        windows.Close(*message);
      }
    }
    finish(call);
    if (call.Answer() != 0)
      Fail("SearchMediInfo answered " + std::to_string(call.Answer()) + " for a page that was lost");
  }
  if (!program.OwnsName())
    Fail("the program no longer serves the bus");
  if (!program.ServesAFreshClient())
    Fail("a fresh client was not served after the lost page");

  const std::string log = program.LogText();
  if (log.find("web engine module loaded in ") == std::string::npos)
    Fail("the log does not say that the web engine module was loaded:\n" + log);
  if (::geteuid() == 0 && log.find("web engine: the program runs as root") == std::string::npos)
    Fail("as root, the log does not say how the engine was started:\n" + log);
  if (log.find("the engine's page process ended") == std::string::npos)
    Fail("the log does not say that the page process ended:\n" + log);
  const int exit = program.Terminate();
  if (exit != 0)
    Fail("tarvenix ended with " + std::to_string(exit));
  std::printf("web page on X11: %s\n", g_failures == 0 ? "passed" : "FAILED");
  return g_failures == 0 ? 0 : 1;
}
