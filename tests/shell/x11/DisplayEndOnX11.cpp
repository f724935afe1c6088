// The display ends before the session bus (as the X server does at some log-outs), through the running
// program on an X server of the test's own (Xvfb, started here so that the test can end it): the program
// is started as the menu entry starts it and opens its menu window (nothing hosts a notification area);
// "사용자 선택 메뉴" in it opens the user menu's dialog, where the user takes one of the two chosen
// menus out and confirms. Then the X server ends:
// - the user menu chosen is in the program folder's tarvenix.ini ([Menu] UserMenuSetting);
// - the program ends as at a log-out, with 0 (not with the display's error), and its log says why.
// Keys go through xdotool (exit 77, skipped, without it or Xvfb outside CI).
//   tvx-shell-DisplayEndOnX11
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/files/IniFile.h"
#include "shell/tray/MenuWindow.h"
#include "shell/tray/TrayMenu.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/RunningTarvenix.h"
#include "tests/support/widgets/X11Windows.h"
#include "tests/support/widgets/Xdotool.h"

namespace {

constexpr int kBoundMs = 30000;
constexpr char kMenuWindowTitle[] = "DUR 점검 프로그램";
constexpr char kUserMenuTitle[] = "사용자 메뉴 선택창";
// The user menu before and after the user's choice: the second of the two chosen menus taken out.
constexpr char kChosenBefore[] = "32789|32790";
constexpr char kChosenAfter[] = "32789";

int g_failures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "display end on X11: %s\n", what.c_str());
  ++g_failures;
}

// An X server of the test's own, on a display number it chose itself; ended when asked, or at the end.
class OwnXServer {
 public:
  OwnXServer() {
    m_server.start(
        QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
         QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(kBoundMs))
      return;
    tvxtest::RunUntil(
        [&] {
          m_server.waitForReadyRead(100);
          m_output += m_server.readAllStandardOutput();
          return m_output.contains('\n');
        },
        kBoundMs);
    const QByteArray number = m_output.trimmed();
    if (!number.isEmpty())
      m_display = ":" + number.toStdString();
  }
  ~OwnXServer() { End(); }

  // The display's name (":<number>"), empty when the server did not start.
  const std::string& Display() const { return m_display; }
  void End() {
    if (m_server.state() == QProcess::NotRunning)
      return;
    m_server.terminate();
    if (!m_server.waitForFinished(kBoundMs)) {
      m_server.kill();
      m_server.waitForFinished();
    }
  }

 private:
  QProcess m_server;
  QByteArray m_output;
  std::string m_display;
};

// Keys, with the focus in `window` first.
bool Keys(xcb_window_t window, const QStringList& keys) {
  return uitest::Xdotool(
             {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)}) &&
         uitest::Xdotool(
             QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} + keys);
}

// "사용자 선택 메뉴" in the menu window, with the keyboard: Tab moves from its first command to the
// command's button, Space presses it.
bool ChooseUserMenu(xcb_window_t window) {
  std::vector<int> userMenu;
  const shell::TrayMenuModel menu = shell::TrimForRightClick({true, u"12345678", false}, userMenu);
  const int index = shell::CMenuWindow::ButtonIndex(menu, shell::ID_USER_MENU);
  if (index < 0)
    return false;
  QStringList keys;
  for (int i = 0; i < index; ++i)
    keys << QStringLiteral("Tab");
  keys << QStringLiteral("space");
  return Keys(window, keys);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (const int missing = uitest::XdotoolMissing("display end on X11"))
    return missing;
  if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
    if (tvxtest::ToolsRequired()) {
      Fail("Xvfb is missing (scripts/setup installs it)");
      return 1;
    }
    std::printf("display end on X11: skipped: Xvfb is not installed\n");
    return 77;
  }
  OwnXServer server;
  if (server.Display().empty()) {
    Fail("Xvfb did not start");
    return 1;
  }
  // The program, xdotool and the test's own look at the windows all use that server.
  qputenv("DISPLAY", QByteArray::fromStdString(server.Display()));
  qunsetenv("XAUTHORITY");

  tvxtest::TempHome home;
  tvxtest::RunningTarvenix program(home);
  program.UseDisplay();
  program.SetIni("tarvenix.ini", "Menu", "UserMenuSetting", kChosenBefore);
  program.SetIni("Sched.ini", "SyncDB", "AdminCode", "12345678");
  // The start's sync out of the way and the look for a notification area soon after the start.
  program.Environment().insert(QStringLiteral("TARVENIX_TIMER_MS"),
                               QStringLiteral("100006=600000,100011=300"));
  if (!program.Start({})) {
    Fail("tarvenix did not start: " + program.Failure());
    return 1;
  }
  {
    uitest::X11Windows windows;
    const std::optional<xcb_window_t> menu = windows.WaitFor(kMenuWindowTitle);
    if (!menu) {
      Fail("no menu window:\n" + program.LogText());
      return 1;
    }
    if (!ChooseUserMenu(*menu))
      Fail("\"사용자 선택 메뉴\" could not be chosen with the keyboard");
    const std::optional<xcb_window_t> dialog = windows.WaitFor(kUserMenuTitle);
    if (!dialog) {
      Fail("\"사용자 선택 메뉴\" did not open the user menu's dialog");
      return 1;
    }
    // In the chosen list (Tab from the list of all menus): the second menu selected, "◀" takes it out,
    // "확인" confirms.
    if (!Keys(*dialog, {QStringLiteral("Tab"), QStringLiteral("Down"), QStringLiteral("space"),
                        QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space"),
                        QStringLiteral("Tab"), QStringLiteral("space")}))
      Fail("xdotool could not type in the user menu's dialog");
    if (!tvxtest::RunUntil([&] { return !windows.Find(kUserMenuTitle).has_value(); }, kBoundMs))
      Fail("the user menu's dialog did not close");
  }

  // The display ends; the session bus stays.
  server.End();
  const int code = program.WaitForExit(kBoundMs);
  const std::string chosen =
      plat::GetProfileString(program.Home().file("tarvenix.ini"), "Menu", "UserMenuSetting", "?");
  if (chosen != kChosenAfter)
    Fail("[Menu] UserMenuSetting reads \"" + chosen + "\", not the chosen \"" + kChosenAfter + "\"");
  if (code != 0)
    Fail("tarvenix ended with " + std::to_string(code) + ", not as at a log-out:\n" + program.Failure());
  if (program.LogText().find("the display has ended") == std::string::npos)
    Fail("the log does not say why the program ended:\n" + program.LogText());
  if (g_failures == 0)
    std::printf("display end on X11: the user menu kept, the program ended as at a log-out\n");
  return g_failures == 0 ? 0 : 1;
}
