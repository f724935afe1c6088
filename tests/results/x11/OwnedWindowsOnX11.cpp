// The windows and boxes that open while a result window is open, through the running program on a real X
// server with a window manager (the test runs it under xvfb-run and starts openbox on it, which keeps
// the topmost result window above every window that is not its own). Tarvenix on a private bus with
// the fake service as broker, whose reply to the check gives twelve findings of grade "B" with messages
// of their own (more than ten: the batch reason is offered); the start's sync, which the service never
// answers, is still running. In the standard result window and then the older one ([Option] OldVio 1),
// each of these is to come above the result window in the window manager's stacking order
// (_NET_CLIENT_LIST_STACKING) with the focus (_NET_ACTIVE_WINDOW):
// - the notice of the previous reasons' check box, and, after its OK, the box that says none is stored;
// - the box of "Update check" while another sync runs;
// - the menu window of a second start (nothing on the program's bus hosts a notification area);
// - the batch reason's question over a reason typed into the detail grid, or in the older window into
//   the reason edit of the last row after eleven reasons of their own typed into the rows before (the
//   older window offers the batch reason only over more than ten typed reasons);
// - in the standard window also the reason library of "사유관리", and the drug search pop-up of the
//   detail grid's "서비스실행", also with a box of its own and after it, and "서비스실행" again brings
//   it back in front.
// Then "취소" ends the window and the billing program's Check answers 16025. The standard window with the
// drug search and its box is grabbed into <folder>/owned-windows.png. Clicks and keys go through
// xdotool, and the window manager is openbox (exit 77, skipped, without either outside CI).
//   tvx-results-OwnedWindowsOnX11 <folder>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <sys/types.h>
#include <csignal>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "check/records/CheckResult.h"
#include "core/codes/ResultCodes.h"
#include "platform/text/Text.h"
#include "results/standard/ColumnFit.h"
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
// How long a new window is given to come above the result window and take the focus: the window
// manager stacks and focuses it as it maps it.
constexpr int kSettleMs = 3000;
constexpr char kWindowTitle[] = "점검 결과";
constexpr char kBoxTitle[] = "Tarvenix";
constexpr char kLibraryTitle[] = "사유관리";
constexpr char kDrugSearchTitle[] = "DUR 약품조회";
constexpr char kMenuWindowTitle[] = "DUR 점검 프로그램";
constexpr size_t kFindings = 12;

int g_failures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "owned windows on X11: %s\n", what.c_str());
  ++g_failures;
}

// The wire field of a finding that `mark` writes "probe" into.
int FieldOf(const std::function<void(check::C점검결과&)>& mark) {
  check::C점검결과 probe;
  mark(probe);
  core::CStringArrayA row;
  probe.ToRow(row);
  for (int i = 0; i < row.GetSize(); ++i)
    if (row.GetAt(i) == "probe")
      return i;
  return -1;
}

// The service's answer to a check: twelve findings made from the first one the request carried (its
// third table), each of grade "B" with a message of its own, without an exam kind (so nothing of them is
// kept as a previous reason).
tvxtest::Reply TwelveFindings() {
  const int kind = FieldOf([](check::C점검결과& r) { r.check.EXM_KND_CD = "probe"; });
  const int grade = FieldOf([](check::C점검결과& r) { r.check.EXM_RST_GRD = "probe"; });
  const int message = FieldOf([](check::C점검결과& r) { r.check.EXM_RST_TXT = "probe"; });
  tvxtest::Reply reply = tvxtest::Reply::Status('2');
  reply.transform = [=](const tvxtest::ReceivedMessage& msg, std::string) {
    tvxtest::WireTable findings;
    if (msg.tables.size() >= 3 && !msg.tables[2].empty()) {
      for (size_t i = 0; i < kFindings; ++i) {
        std::vector<std::string> row = msg.tables[2].front();
        const auto set = [&row](int field, const std::string& value) {
          if (field >= 0 && field < static_cast<int>(row.size()))
            row[static_cast<size_t>(field)] = value;
        };
        set(kind, "");
        set(grade, "B");
        set(message, plat::Utf8ToCp949("병용금기 성분 확인 " + std::to_string(i + 1)));
        findings.push_back(row);
      }
    }
    return tvxtest::EncodeBody({findings});
  };
  return reply;
}

// The titles of the managed windows, bottom to top, and the one with the focus: what a failure shows.
std::string Stack(uitest::X11Windows& windows) {
  std::string text = "stacking (bottom to top):";
  for (const xcb_window_t window : windows.Stacking())
    text += " \"" + windows.TitleOf(window) + "\"";
  const std::optional<xcb_window_t> active = windows.Active();
  text += "; focus: " + (active ? "\"" + windows.TitleOf(*active) + "\"" : std::string("none"));
  return text;
}

// Whether `shown` comes (bounded) to stand above the result window `under` with the focus; a failure
// says `what` and how the windows stand.
bool AboveWithFocus(uitest::X11Windows& windows, xcb_window_t shown, xcb_window_t under,
                    const std::string& what) {
  const bool above = tvxtest::RunUntil(
      [&] { return windows.IsAbove(shown, under) && windows.Active() == std::optional(shown); }, kSettleMs);
  if (!above)
    Fail(what + " is not above the result window with the focus; " + Stack(windows));
  return above;
}

// Whether `shown` stands (bounded) above the result window `under`; a failure says `what` and how the
// windows stand.
bool Above(uitest::X11Windows& windows, xcb_window_t shown, xcb_window_t under, const std::string& what) {
  const bool above = tvxtest::RunUntil([&] { return windows.IsAbove(shown, under); }, kSettleMs);
  if (!above)
    Fail(what + " is not above the result window; " + Stack(windows));
  return above;
}

// Waits for a window titled `title` that `open` opens and checks that it comes above the result window
// with the focus; the window, or none when it did not open. With `again`, `open` is repeated every
// second until the window opens (the result window may not have made its first row current yet).
std::optional<xcb_window_t> OpenAbove(uitest::X11Windows& windows, xcb_window_t result,
                                      const std::string& title, const std::string& what,
                                      const std::function<bool()>& open, bool again = false) {
  const std::vector<xcb_window_t> before = windows.FindAll(title);
  std::optional<xcb_window_t> shown;
  const auto opened = [&] {
    for (const xcb_window_t window : windows.FindAll(title))
      if (std::find(before.begin(), before.end(), window) == before.end())
        shown = window;
    return shown.has_value();
  };
  for (int tries = again ? kBoundMs / 1000 : 1; tries > 0 && !shown; --tries) {
    if (!open()) {
      Fail(what + ": could not be asked for");
      return std::nullopt;
    }
    tvxtest::RunUntil(opened, again ? 1000 : kBoundMs);
  }
  if (!shown) {
    Fail(what + " did not open; " + Stack(windows));
    return std::nullopt;
  }
  AboveWithFocus(windows, *shown, result, what);
  return shown;
}

// Closes a box by its close box and waits until it is gone.
void CloseAndWait(uitest::X11Windows& windows, xcb_window_t window, const std::string& title,
                  const std::string& what) {
  windows.Close(window);
  const auto gone = [&] {
    const std::vector<xcb_window_t> open = windows.FindAll(title);
    return std::find(open.begin(), open.end(), window) == open.end();
  };
  if (!tvxtest::RunUntil(gone, kBoundMs))
    Fail(what + " did not close");
}

// Types `text` into the text cell or edit at `at`; with `enter`, ends the edit with Enter.
bool TypeReason(QPoint at, const QString& text, bool enter) {
  return uitest::ClickAt(at) &&
         uitest::Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}) &&
         (!enter || uitest::Xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
}

// Gives `window` the focus through the window manager, which raises it, and waits until it has it.
bool Activate(xcb_window_t window) {
  return uitest::Xdotool(
      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
}

// Presses Enter in `window` (its default button), after giving it the focus.
bool PressEnter(xcb_window_t window) {
  return Activate(window) && uitest::Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

// A start of the build's program without arguments, as the menu entry starts it, while `program` runs;
// true when it ended with 0.
bool SecondStart(tvxtest::RunningTarvenix& program) {
  QProcess second;
  second.setProcessEnvironment(program.Environment());
  second.start(QString::fromStdString(tvxtest::RunningTarvenix::ProgramPath()), QStringList());
  if (!second.waitForFinished(kBoundMs)) {
    second.kill();
    second.waitForFinished();
    return false;
  }
  return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
}

// Where the controls of a result window stand on the screen.
struct Controls {
  QPoint previousBox;
  QPoint batchBox;
  QPoint updateButton;
  QPoint cancelButton;
  QPoint reasonButton;   // the standard window's only
  QPoint serviceButton;  // the standard window's detail grid's "서비스실행"
  QPoint reasonText;     // the standard window's detail grid's reason text, the older window's edit
  QPoint listFirstRow;   // the older window's list: the first row in view
  QPoint listDownArrow;  // the older window's list: its scroll bar's arrow down
  QPoint listLastRow;    // the older window's list: the last row, in view at the end of the list
};

// A check box is clicked on its box, at the left of its place.
QPoint BoxAt(const QRect& place) {
  return QPoint(place.left() + 7, place.center().y());
}

Controls ControlsOf(const uitest::X11Windows::Place& window, bool older) {
  const QPoint origin(window.x, window.y);
  Controls c;
  if (older) {
    c.previousBox = origin + BoxAt(ui::DialogRect(379, 146, 147, 10));
    c.batchBox = origin + BoxAt(ui::DialogRect(416, 121, 115, 10));
    c.reasonText = origin + ui::DialogRect(80, 344, 439, 12).center();
    // Inside the list's frame: a header of 16 pixels (the window's 12-pixel font), rows of 30; the
    // scroll bar's arrow down stands above the horizontal scroll bar, 14 pixels high with its border.
    const QRect list = ui::DialogRect(7, 7, 524, 107);
    c.listFirstRow = origin + QPoint(list.left() + list.width() / 3, list.top() + 1 + 16 + 15);
    c.listDownArrow = origin + QPoint(list.right() - 1 - 8, list.bottom() - 1 - 14 - 8);
    c.listLastRow = origin + QPoint(list.left() + list.width() / 3, list.bottom() - 1 - 14 - 15);
    c.updateButton = origin + ui::DialogRect(283, 400, 79, 14).center();
    // The cancel button may grow to the left of its template place, never off its right edge.
    c.cancelButton = origin + ui::DialogRect(481, 401, 50, 13).center();
    return c;
  }
  const results::ResultWindowRects r =
      results::ResizeRects(results::TemplateRects(), QSize(window.width, window.height));
  c.previousBox = origin + BoxAt(r.previousBox);
  c.batchBox = origin + BoxAt(r.batchBox);
  c.updateButton = origin + r.updateButton.center();
  c.cancelButton = origin + r.cancelButton.center();
  c.reasonButton = origin + r.reasonButton.center();
  // The button is the last column of the reason text's row (row 8: seven rows of 30 pixels and the
  // notice's 60 above it), inside the grid's frame.
  const results::ColumnWidths widths =
      results::FitDetailGrid(results::kDetailGridWidths, r.detailGrid.width() - 2);
  const int textRowMiddle = 1 + 7 * 30 + 60 + 15;
  c.serviceButton =
      origin + r.detailGrid.topLeft() + QPoint(r.detailGrid.width() - 1 - widths.back() / 2, textRowMiddle);
  c.reasonText = origin + r.detailGrid.topLeft() + QPoint(1 + widths[0] + widths[1] / 2, textRowMiddle);
  return c;
}

// The older window offers the batch reason over more than ten typed reasons of their own: rows 1 to 11
// of its list each get one (beginning with a letter of its own, so that no reason remembered before is
// offered over the list), applied by Enter in the edit, and the last row gets one typed into the edit.
// The list shows four rows whole: from the fifth on, its arrow down moves the view a row first, and the
// row clicked is the fourth in view; at the end of the list the view stops with the last row at its
// foot.
bool TypeOlderReasons(const Controls& c) {
  for (int row = 0; row < static_cast<int>(kFindings); ++row) {
    const bool last = row + 1 == static_cast<int>(kFindings);
    const QString text = last ? QStringLiteral("checked with the patient")
                              : QChar('d' + row) + QStringLiteral(" checked with the patient");
    if (row >= 4 && !uitest::ClickAt(c.listDownArrow))
      return false;
    const QPoint at = last ? c.listLastRow : c.listFirstRow + QPoint(0, 30 * std::min(row, 3));
    if (!uitest::ClickAt(at) || !TypeReason(c.reasonText, text, !last))
      return false;
  }
  return true;
}

// What the screen shows of a place.
void SaveGrab(const uitest::X11Windows::Place& place, const std::string& path) {
  const QImage shot =
      QGuiApplication::primaryScreen()->grabWindow(0, place.x, place.y, place.width, place.height).toImage();
  if (shot.isNull() || !shot.save(QString::fromStdString(path)))
    Fail("no grab " + path);
  else
    std::printf("saved %s (%dx%d)\n", path.c_str(), shot.width(), shot.height());
}

// The standard window's own: the reason library, and the drug search with a box of its own.
void StandardWindowsOwn(uitest::X11Windows& windows, xcb_window_t result, const Controls& c,
                        const std::string& grab) {
  if (const auto library = OpenAbove(windows, result, kLibraryTitle, "the reason library of 사유관리",
                                     [&] { return uitest::ClickAt(c.reasonButton); }))
    CloseAndWait(windows, *library, kLibraryTitle, "the reason library");

  const auto search = OpenAbove(windows, result, kDrugSearchTitle, "the drug search of 서비스실행",
                                [&] { return uitest::ClickAt(c.serviceButton); });
  if (!search)
    return;
  // Enter in it without a drug code says so in a box.
  const auto box =
      OpenAbove(windows, result, kBoxTitle, "the drug search's box", [&] { return PressEnter(*search); });
  if (box) {
    SaveGrab(windows.PlaceOf(result), grab);
    CloseAndWait(windows, *box, kBoxTitle, "the drug search's box");
  }
  AboveWithFocus(windows, *search, result, "the drug search after its box");
  // The result window given the focus (the window manager raises it): the search stays in front of it,
  // and so it does after "서비스실행" again (which asks for the focus back; a window manager may refuse).
  if (!Activate(result))
    Fail("xdotool could not activate the result window");
  Above(windows, *search, result, "the drug search with the result window active");
  uitest::ClickAt(c.serviceButton);
  Above(windows, *search, result, "the drug search after 서비스실행 again");
  CloseAndWait(windows, *search, kDrugSearchTitle, "the drug search");
}

// One check in the standard window or the older one, each window of it opened in turn.
void RunCheck(tvxtest::FakeService& service, bool older, const std::string& grab) {
  const std::string what = older ? "older window: " : "standard window: ";
  uitest::X11Windows windows;
  tvxtest::TempHome home;
  tvxtest::RunningTarvenix program(home);
  program.UseDisplay();
  program.UseBroker(service.Port());
  if (older)
    program.SetIni("tarvenix.ini", "Option", "OldVio", "1");
  // The start's sync comes at once and stays running: the service never answers it, and the program's
  // wait for its answer (100001) outlasts the test.
  program.Environment().insert(QStringLiteral("TARVENIX_TIMER_MS"),
                               QStringLiteral("100006=100,100001=600000"));
  const size_t syncsBefore = service.Script().Received("N0700").size();
  if (!program.Start()) {
    Fail(what + "tarvenix did not start: " + program.Failure());
    return;
  }
  const pid_t pid = static_cast<pid_t>(program.Process().processId());
  const auto syncAsked = [&](const std::vector<tvxtest::ReceivedMessage>& received) {
    size_t syncs = 0;
    for (const tvxtest::ReceivedMessage& msg : received)
      syncs += msg.msgCode == "N0700" ? 1 : 0;
    return syncs > syncsBefore;
  };
  if (!service.Script().WaitUntil(syncAsked, kBoundMs))
    Fail(what + "the start's sync did not ask the service");

  std::atomic<bool> ended{false};
  // The prescription is issued by the institution the program is set up for, not by the sample's test
  // institution (for which the update check refuses at once).
  tvxtest::SampleCheckAnswer answer;
  std::thread billing([&] {
    tvxtest::CheckSampleThroughBus(
        program, 4 * kBoundMs, [pid] { ::kill(pid, SIGKILL); }, answer, u"12345678");
    ended = true;
  });

  const std::optional<xcb_window_t> result = windows.WaitFor(kWindowTitle);
  if (!result) {
    Fail(what + "no result window:\n" + program.LogText());
  } else {
    const Controls c = ControlsOf(windows.PlaceOf(*result), older);
    // The previous reasons' notice; its OK looks for a stored reason and says there is none.
    if (const auto notice = OpenAbove(
            windows, *result, kBoxTitle, what + "the previous reasons' notice",
            [&] { return uitest::ClickAt(c.previousBox); }, true)) {
      if (const auto none = OpenAbove(windows, *result, kBoxTitle, what + "the box of no stored reason",
                                      [&] { return PressEnter(*notice); }))
        CloseAndWait(windows, *none, kBoxTitle, what + "the box of no stored reason");
    }
    // The batch reason takes the current row's typed reason.
    if (!(older ? TypeOlderReasons(c)
                : TypeReason(c.reasonText, QStringLiteral("checked with the patient"), true)))
      Fail(what + "xdotool could not type the reasons");
    if (const auto batch = OpenAbove(windows, *result, kBoxTitle, what + "the batch reason's question",
                                     [&] { return uitest::ClickAt(c.batchBox); }))
      CloseAndWait(windows, *batch, kBoxTitle, what + "the batch reason's question");
    if (const auto busy = OpenAbove(windows, *result, kBoxTitle, what + "the update check's box",
                                    [&] { return uitest::ClickAt(c.updateButton); }))
      CloseAndWait(windows, *busy, kBoxTitle, what + "the update check's box");
    if (!older)
      StandardWindowsOwn(windows, *result, c, grab);
    if (const auto menu =
            OpenAbove(windows, *result, kMenuWindowTitle, what + "the menu window of a second start",
                      [&] { return SecondStart(program); }))
      CloseAndWait(windows, *menu, kMenuWindowTitle, what + "the menu window");
    if (!uitest::ClickAt(c.cancelButton))
      Fail(what + "xdotool could not click 취소");
  }

  if (!tvxtest::RunUntil([&] { return ended.load(); }, kBoundMs)) {
    Fail(what + "Check did not return after 취소");
    ::kill(pid, SIGKILL);
  }
  billing.join();
  if (answer.code != core::rc::kReasonsCancelled)
    Fail(what + "Check answered " + std::to_string(answer.code) + ", not 16025");
  program.Terminate();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Fail("usage: tvx-results-OwnedWindowsOnX11 <folder>");
    return 1;
  }
  QGuiApplication app(argc, argv);
  if (const int missing = uitest::XcbMissing("owned windows on X11"))
    return missing;
  if (const int missing = uitest::XdotoolMissing("owned windows on X11"))
    return missing;
  if (const int missing = uitest::WindowManager::Missing("owned windows on X11"))
    return missing;
  const std::string out = argv[1];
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
  service.Script().On("N0700", tvxtest::Reply::Silent());
  service.Script().On("N0100", TwelveFindings());
  RunCheck(service, false, out + "/owned-windows.png");
  RunCheck(service, true, "");
  if (g_failures == 0)
    std::printf("owned windows on X11: every window above its result window with the focus\n");
  return g_failures == 0 ? 0 : 1;
}
