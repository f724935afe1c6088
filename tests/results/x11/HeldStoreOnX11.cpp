// A reason typed while another process holds tarvenix.db (a backup, a database browser), through the
// running program on a real X server (the test runs it under xvfb-run): tarvenix on a private bus with
// the fake service as broker, which gives the sample check's findings back. For the standard result
// window and then the older one ([Option] OldVio 1):
// - billing program A's Check opens the window "점검 결과"; the test then holds tarvenix.db whole from
//   another process (the sqlite3 shell), for 45 s at most;
// - a reason is typed into the window's reason edit and Enter ends it (the older window looks for
//   recent reasons at every keystroke; both remember the reason at Enter);
// - the window says once that the recent reasons cannot be reached now (a box "DUR 서비스");
// - billing program B, a fresh client, is answered while the hold is still on: the program waited for
//   the store no longer than a call's wait, not the minute of a connection;
// - once the hold ends and the box is closed, A's Check answers: the older window confirmed with Enter
//   (16023, the reason sent), the standard window is closed (16025, reasons cancelled); the typed
//   reason is among the recent reasons, and the program ends with 0.
// The window with its box is grabbed into <folder>/held-store-box.png and held-store-box-older.png.
// Keys and clicks go through xdotool (exit 77, skipped, without it outside CI).
//   tvx-results-HeldStoreOnX11 <folder>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <sys/types.h>
#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/codes/ResultCodes.h"
#include "core/store/CppSQLite3.h"
#include "results/standard/ColumnFit.h"
#include "results/standard/StdPopupTopGrid.h"
#include "results/window/ResultWindowLayout.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/HeldStore.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/RunningTarvenix.h"
#include "tests/support/programs/SampleCheck.h"
#include "tests/support/widgets/X11Windows.h"
#include "tests/support/widgets/XcbPlatform.h"
#include "tests/support/widgets/Xdotool.h"
#include "ui/controls/DialogUnits.h"

namespace {

constexpr int kBoundMs = 30000;
// As long as the hold the user met; past a call's wait, short of the connection's minute.
constexpr std::chrono::seconds kHold{45};
constexpr char kWindowTitle[] = "점검 결과";
constexpr char kBoxTitle[] = "DUR 서비스";
// Typed as the user types: ASCII, so that no input method is needed on the test's X server.
constexpr char kReason[] = "patient asked";

int g_failures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "held store on X11: %s\n", what.c_str());
  ++g_failures;
}

bool Type(const char* text) {
  return uitest::Xdotool(
      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QString::fromUtf8(text)});
}

bool Enter() {
  return uitest::Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

// Waits (bounded) until the screen shows text in `area`: dark pixels on a light ground (a window not
// painted yet is black all over).
bool WaitForText(const QRect& area, int boundMs = kBoundMs) {
  return tvxtest::RunUntil(
      [&] {
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                .toImage();
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y)
          for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
        return dark > 0 && dark * 2 < shot.width() * shot.height();
      },
      boundMs);
}

// A cell of the standard window's first row, on the screen.
QRect FirstRowCell(const uitest::X11Windows::Place& window, int column) {
  const QRect grid =
      results::ResizeRects(results::TemplateRects(), QSize(window.width, window.height)).topGrid;
  results::ColumnWidths stored = results::kTopGridWidths;
  const results::ColumnWidths shown = results::FitTopGrid(stored, grid.width() - 2, 1);
  int left = grid.x() + 1;
  for (int c = 0; c < column; ++c)
    left += shown[static_cast<size_t>(c)];
  const QRect cell(left, grid.y() + 1 + results::CStdPopupTopGrid::kHeadingHeight,
                   shown[static_cast<size_t>(column)], results::CStdPopupTopGrid::kRowHeight);
  return cell.translated(window.x, window.y);
}

// Where the window shows its first finding: the older window's list, the standard window's result
// grid (filled at its first tick).
QRect FirstFinding(const uitest::X11Windows::Place& window, bool older) {
  if (older)
    return ui::DialogRect(7, 7, 524, 107).translated(window.x, window.y).adjusted(4, 20, -4, -60);
  return FirstRowCell(window, 2).adjusted(4, 4, -4, -4);
}

// Types the reason into the window's reason edit and ends it with Enter, as the user does: into the
// older window's reason edit, or into the reason text cell of the standard window's first row (its
// editor opens when the cell is clicked; a click the window took only to become active is made
// again). False when the reason could not be typed.
bool TypeReason(const uitest::X11Windows::Place& window, bool older) {
  constexpr int kTries = 3;
  constexpr int kShownMs = 5000;
  const QRect edit =
      older ? ui::DialogRect(80, 344, 439, 12).translated(window.x, window.y) : FirstRowCell(window, 7);
  for (int i = 0; i < kTries; ++i) {
    if (!uitest::ClickAt(edit.center()) || !Type(kReason))
      return false;
    if (WaitForText(edit.adjusted(4, 4, -4, -4), kShownMs))
      return Enter();
  }
  return false;
}

void SaveGrab(const uitest::X11Windows::Place& window, const std::string& path) {
  const QImage shot = QGuiApplication::primaryScreen()
                          ->grabWindow(0, window.x, window.y, window.width, window.height)
                          .toImage();
  if (shot.isNull() || !shot.save(QString::fromStdString(path)))
    Fail("no grab " + path);
  else
    std::printf("saved %s (%dx%d)\n", path.c_str(), shot.width(), shot.height());
}

// The recent reasons stored in the program's main database.
std::vector<std::string> RecentReasons(const tvxtest::TempHome& home) {
  std::vector<std::string> texts;
  core::CppSQLite3DB db;
  db.openReadOnly(home.file("tarvenix.db"));
  if (!db.tableExists("DUR_AC"))
    return texts;
  core::CppSQLite3Table table = db.getTable("SELECT RS_TXT FROM DUR_AC");
  for (int r = 0; r < table.numRows(); ++r) {
    table.setRow(r);
    texts.push_back(table.getStringField(0));
  }
  return texts;
}

void RunHeldStore(tvxtest::FakeService& service, bool older, const std::string& grab) {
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

  // Billing program A's call waits on a thread of its own while the user acts on the screen.
  tvxtest::SampleCheckAnswer answer;
  std::atomic<bool> ended{false};
  bool answered = false;
  std::thread billing([&] {
    answered = tvxtest::CheckSampleThroughBus(
        program, 4 * kBoundMs, [pid] { ::kill(pid, SIGKILL); }, answer);
    ended = true;
  });

  const std::vector<xcb_window_t> window = windows.WaitForCount(kWindowTitle, 1);
  if (window.size() != 1) {
    Fail(what + "no result window");
  } else {
    const uitest::X11Windows::Place placed = windows.PlaceOf(window.front());
    if (!WaitForText(FirstFinding(placed, older)))
      Fail(what + "the window showed no finding");
    {
      tvxtest::HeldStore held(home.file("tarvenix.db"), tvxtest::HeldStore::kWhole, kHold);
      if (!held.Started())
        Fail(what + held.Failure());
      if (!TypeReason(placed, older))
        Fail(what + "the reason could not be typed");
      const std::vector<xcb_window_t> box = windows.WaitForCount(kBoxTitle, 1);
      if (box.size() != 1)
        Fail(what + "the window did not say that the recent reasons cannot be reached");
      // Billing program B: a fresh client reads a property.
      const bool served = program.ServesAFreshClient();
      if (!served || held.ReleasedByBound())
        Fail(what + "billing program B was not answered while the store was held");
      if (box.size() == 1)
        SaveGrab(placed, grab);
    }
    for (xcb_window_t box : windows.FindAll(kBoxTitle))
      windows.Close(box);
    if (!windows.WaitForCount(kBoxTitle, 0).empty())
      Fail(what + "the box did not close");
    // The older window confirmed with Enter once the box was closed; the standard one stays open.
    if (!older)
      windows.Close(window.front());
  }

  if (!tvxtest::RunUntil([&] { return ended.load(); }, kBoundMs)) {
    Fail(what + "Check did not return after the window was closed");
    ::kill(pid, SIGKILL);
  }
  billing.join();
  const int expected = older ? core::rc::kReasonSent : core::rc::kReasonsCancelled;
  if (!answered || answer.code != expected)
    Fail(what + "Check answered " + std::to_string(answer.code) + ", not " + std::to_string(expected));
  const std::vector<std::string> recent = RecentReasons(home);
  if (std::find(recent.begin(), recent.end(), kReason) == recent.end())
    Fail(what + "the typed reason was not stored once the store was free");
  const int code = program.Terminate();
  if (code != 0)
    Fail(what + "tarvenix ended with " + std::to_string(code) + ":\n" + program.Failure());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Fail("usage: tvx-results-HeldStoreOnX11 <folder>");
    return 1;
  }
  QGuiApplication app(argc, argv);
  if (const int missing = uitest::XcbMissing("held store on X11"))
    return missing;
  if (const int missing = uitest::XdotoolMissing("held store on X11"))
    return missing;
  const std::string out = argv[1];
  if (!uitest::X11Windows().Connected()) {
    Fail("no X server");
    return 1;
  }
  tvxtest::FakeService service;
  service.Script().On("N0100", tvxtest::EchoedFindings());
  RunHeldStore(service, false, out + "/held-store-box.png");
  RunHeldStore(service, true, out + "/held-store-box-older.png");
  if (g_failures == 0)
    std::printf("held store on X11: both windows answered billing program B while the store was held\n");
  return g_failures == 0 ? 0 : 1;
}
