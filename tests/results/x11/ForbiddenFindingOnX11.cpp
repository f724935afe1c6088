// A check whose finding forbids the prescription (grade "C"), through the running program on a real X
// server with a window manager (the test runs it under xvfb-run and starts openbox on it): tarvenix on a
// private bus with the fake service as broker, whose reply gives the local finding of the sample
// prescription the grade "C". For the standard result window and then the older one ([Option] OldVio 1):
// - the window "점검 결과" opens with exactly one box "DUR 서비스" (the refusal of the row made current),
//   and it stays one while the user reads it (a box that came again and again piled up above it);
// - when the box shows, the window with its frame lies inside the screen's work area: it was fitted to
//   the screen before the box came (on a small screen the window is cut to it, the older one from its
//   result list and support line);
// - the box's button closes it, no other comes, and the window stays;
// - "취소" in the window ends it: the billing program's Check answers 16025 (reasons cancelled);
// - the program goes on serving: a fresh client is answered, and the program ends with 0.
// The screen with the window and its box is grabbed into <folder>/forbidden-finding-box<size>.png and
// <folder>/forbidden-finding-box-older<size>.png, <size> being "-" and the second argument when one is
// given (the screen's size of the run: 1024x768, 1024x600). Clicks go through xdotool and the window
// manager is openbox (exit 77, skipped, without either outside CI).
//   tvx-results-ForbiddenFindingOnX11 <folder> [<size>]
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <sys/types.h>
#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "check/records/CheckResult.h"
#include "core/codes/ResultCodes.h"
#include "results/window/ResultWindowLayout.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/RunningTarvenix.h"
#include "tests/support/programs/SampleCheck.h"
#include "tests/support/widgets/WindowManager.h"
#include "tests/support/widgets/X11Windows.h"
#include "tests/support/widgets/XcbPlatform.h"
#include "tests/support/widgets/Xdotool.h"
#include "ui/controls/DialogUnits.h"

namespace {

constexpr int kBoundMs = 30000;
// How long the box is watched: a box that comes again comes within a tick of the window (100 ms).
constexpr int kWatchMs = 1000;
constexpr char kWindowTitle[] = "점검 결과";
constexpr char kBoxTitle[] = "DUR 서비스";

int g_failures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "forbidden finding on X11: %s\n", what.c_str());
  ++g_failures;
}

// The field of a finding's wire row that holds its grade.
int GradeField() {
  check::C점검결과 probe;
  probe.check.EXM_RST_GRD = "grade";
  core::CStringArrayA row;
  probe.ToRow(row);
  for (int i = 0; i < row.GetSize(); ++i)
    if (row.GetAt(i) == "grade")
      return i;
  return -1;
}

// The service's answer to a check: the findings the request carried (its third table), each with the
// grade "C".
tvxtest::Reply ForbiddenFindings() {
  tvxtest::Reply reply = tvxtest::Reply::Status('2');
  reply.transform = [field = GradeField()](const tvxtest::ReceivedMessage& msg, std::string) {
    tvxtest::WireTable findings = msg.tables.size() >= 3 ? msg.tables[2] : tvxtest::WireTable();
    for (std::vector<std::string>& row : findings)
      if (field >= 0 && field < static_cast<int>(row.size()))
        row[static_cast<size_t>(field)] = "C";
    return tvxtest::EncodeBody({findings});
  };
  return reply;
}

// The largest number of boxes mapped at once while `ms` pass.
size_t MostBoxesWithin(uitest::X11Windows& windows, int ms) {
  size_t most = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    most = std::max(most, windows.FindAll(kBoxTitle).size());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return most;
}

// What the screen shows, the window with its box above it.
void SaveGrab(const std::string& path) {
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  if (shot.isNull() || !shot.save(QString::fromStdString(path)))
    Fail("no grab " + path);
  else
    std::printf("saved %s (%dx%d)\n", path.c_str(), shot.width(), shot.height());
}

// Where "취소" of the window stands on the screen (its middle).
QPoint CancelButton(const uitest::X11Windows::Place& window, bool older) {
  QPoint middle;
  if (older) {
    // The older window's width is fixed; its button may grow to the left of its template place, never off
    // it, and keeps its distance from the window's bottom when a low screen cuts the window.
    middle = ui::DialogRect(481, 401, 50, 13).center();
    middle.setY(window.height - (ui::DialogUnitsY(419) - middle.y()));
  } else {
    // The standard window's buttons follow its size.
    middle = results::ResizeRects(results::TemplateRects(), QSize(window.width, window.height))
                 .cancelButton.center();
  }
  return {window.x + middle.x(), window.y + middle.y()};
}

// One check with a grade "C" finding, in the standard window or the older one, as the user meets it.
void RunForbiddenCheck(tvxtest::FakeService& service, bool older, const std::string& grab) {
  const std::string what = older ? "older window: " : "standard window: ";
  uitest::X11Windows windows;
  tvxtest::TempHome home;
  tvxtest::RunningTarvenix program(home);
  program.UseDisplay();
  program.UseBroker(service.Port());
  if (older)
    program.SetIni("tarvenix.ini", "Option", "OldVio", "1");
  // The start's certificate and sync step stays out of the run.
  program.Environment().insert(QStringLiteral("TARVENIX_TIMER_MS"), QStringLiteral("100006=600000"));
  if (!program.Start()) {
    Fail(what + "tarvenix did not start: " + program.Failure());
    return;
  }
  const pid_t pid = static_cast<pid_t>(program.Process().processId());

  // The billing program's call waits on a thread of its own while the user acts on the screen.
  tvxtest::SampleCheckAnswer answer;
  std::atomic<bool> ended{false};
  bool answered = false;
  std::thread billing([&] {
    answered = tvxtest::CheckSampleThroughBus(
        program, 4 * kBoundMs, [pid] { ::kill(pid, SIGKILL); }, answer);
    ended = true;
  });

  const std::vector<xcb_window_t> window = windows.WaitForCount(kWindowTitle, 1);
  const std::vector<xcb_window_t> box = windows.WaitForCount(kBoxTitle, 1);
  if (window.size() != 1 || box.size() != 1) {
    Fail(what + "no window with its box (" + std::to_string(window.size()) + " windows, " +
         std::to_string(box.size()) + " boxes)");
  } else {
    const size_t most = MostBoxesWithin(windows, kWatchMs);
    if (most != 1)
      Fail(what + std::to_string(most) + " boxes were open at once; one was shown");
    // Fitted before the box came: the window with its frame inside the screen's work area.
    const uitest::X11Windows::Place frame = windows.FrameOf(window.front());
    const uitest::X11Windows::Place area = windows.WorkArea();
    if (frame.x < area.x || frame.y < area.y || frame.x + frame.width > area.x + area.width ||
        frame.y + frame.height > area.y + area.height)
      Fail(what + "the window (" + std::to_string(frame.width) + "x" + std::to_string(frame.height) + " at " +
           std::to_string(frame.x) + "," + std::to_string(frame.y) + " with its frame) does not fit the " +
           std::to_string(area.width) + "x" + std::to_string(area.height) + " work area under its box");
    SaveGrab(grab);
    // The box's button "확   인" stands in the middle of its width, at 44.5 of its 57 units of height.
    const std::vector<xcb_window_t> open = windows.FindAll(kBoxTitle);
    const uitest::X11Windows::Place b = windows.PlaceOf(open.empty() ? box.front() : open.back());
    if (!uitest::ClickAt(QPoint(b.x + b.width * 155 / 312, b.y + b.height * 89 / 114)))
      Fail(what + "xdotool could not click the box");
    if (!windows.WaitForCount(kBoxTitle, 0).empty())
      Fail(what + "the box did not close");
    const size_t later = MostBoxesWithin(windows, kWatchMs);
    if (later != 0)
      Fail(what + std::to_string(later) + " boxes came again after the box was closed");
    if (windows.FindAll(kWindowTitle).size() != 1)
      Fail(what + "the window did not stay after its box");
    const QPoint cancel = CancelButton(windows.PlaceOf(window.front()), older);
    if (!uitest::ClickAt(cancel))
      Fail(what + "xdotool could not click 취소");
  }

  if (!tvxtest::RunUntil([&] { return ended.load(); }, kBoundMs)) {
    Fail(what + "Check did not return after 취소");
    ::kill(pid, SIGKILL);
  }
  billing.join();
  if (!answered || answer.code != core::rc::kReasonsCancelled)
    Fail(what + "Check answered " + std::to_string(answer.code) + ", not 16025");
  if (!program.ServesAFreshClient())
    Fail(what + "the program served no client after the check");
  const int code = program.Terminate();
  if (code != 0)
    Fail(what + "tarvenix ended with " + std::to_string(code) + ":\n" + program.Failure());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Fail("usage: tvx-results-ForbiddenFindingOnX11 <folder> [<size>]");
    return 1;
  }
  QGuiApplication app(argc, argv);
  if (const int missing = uitest::XcbMissing("forbidden finding on X11"))
    return missing;
  if (const int missing = uitest::XdotoolMissing("forbidden finding on X11"))
    return missing;
  if (const int missing = uitest::WindowManager::Missing("forbidden finding on X11"))
    return missing;
  const std::string out = argv[1];
  const std::string size = argc > 2 ? std::string("-") + argv[2] : std::string();
  if (!uitest::X11Windows().Connected()) {
    Fail("no X server");
    return 1;
  }
  const uitest::WindowManager manager;
  if (!manager.Running()) {
    Fail("openbox did not start");
    return 1;
  }
  tvxtest::FakeService service;
  service.Script().On("N0100", ForbiddenFindings());
  RunForbiddenCheck(service, false, out + "/forbidden-finding-box" + size + ".png");
  RunForbiddenCheck(service, true, out + "/forbidden-finding-box-older" + size + ".png");
  if (g_failures == 0)
    std::printf("forbidden finding on X11: one box per window, 취소 answered, the program served on\n");
  return g_failures == 0 ? 0 : 1;
}
