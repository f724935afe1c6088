// The running program on a real X server without a notification area (the test runs it under xvfb-run;
// nothing on the program's private bus hosts StatusNotifierItems, nothing on the X server is a tray):
// - started as the menu entry starts it (no arguments), it opens its window "DUR 점검 프로그램" by
//   itself (grabbed into <folder>/menu-window-program.png); "DUR 설정" chosen in it with the keyboard
//   opens the settings window; the window closed, the program still serves the bus; a second start
//   without arguments shows the window again and ends with 0;
// - for an institution whose code has "9" as its third character the window holds the reduced set
//   (fewer commands: a shorter window, <folder>/menu-window-reduced-program.png);
// - started for automation (-Embedding, as a billing program's call starts it) it opens no window;
// - with a StatusNotifierWatcher on its bus, the icon registers with it, the menu it exports lists the
//   menu's commands, and no window opens.
// - with a StatusNotifierWatcher that comes on its bus after the start, the icon registers with it.
// - started from the menu while the program that runs has no display, or does not answer, it shows a
//   box that says what runs and how to end it (<folder>/second-start-no-display-program.png,
//   <folder>/second-start-no-answer-program.png) and ends with 0 when it is closed.
// The look for a notification area comes 300 ms after a start here (TARVENIX_TIMER_MS), not 5 s.
// Keys go to the program's window through xdotool (exit 77, skipped, without it outside CI).
//   tvx-shell-MenuWindowOnX11 <folder>
#include <signal.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/text/Text.h"
#include "shell/tray/MenuWindow.h"
#include "shell/tray/TrayMenu.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/RunningTarvenix.h"
#include "tests/support/widgets/X11Windows.h"
#include "tests/support/widgets/XcbPlatform.h"
#include "tests/support/widgets/Xdotool.h"

namespace {

constexpr int kBoundMs = 30000;
constexpr char kWindowTitle[] = "DUR 점검 프로그램";
// Long past the look for a notification area (300 ms) on a loaded machine.
constexpr int kQuietMs = 3000;

int g_failures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "menu window on X11: %s\n", what.c_str());
  ++g_failures;
}

// The program on this X server with the menu's settings: [Menu] Developer on, the institution code,
// the start's sync out of the way and the look for a notification area soon after the start.
void Prepare(tvxtest::RunningTarvenix& program, const std::string& institution) {
  program.UseDisplay();
  program.SetIni("tarvenix.ini", "Menu", "Developer", "1");
  program.SetIni("Sched.ini", "SyncDB", "AdminCode", institution);
  program.Environment().insert(QStringLiteral("TARVENIX_TIMER_MS"),
                               QStringLiteral("100006=600000,100011=300"));
}

// Saves what the screen shows of `window` once it shows more than one colour.
bool SaveGrab(xcb_window_t window, const std::string& path) {
  QImage shot;
  auto painted = [&] {
    shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    if (shot.isNull())
      return false;
    const QRgb first = shot.pixel(0, 0);
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2)
        if (shot.pixel(x, y) != first)
          return true;
    return false;
  };
  if (!tvxtest::RunUntil(painted, kBoundMs) || !shot.save(QString::fromStdString(path)))
    return false;
  std::printf("saved %s (%dx%d)\n", path.c_str(), shot.width(), shot.height());
  return true;
}

// Chooses the command `id` in the program's window with the keyboard: the window takes the focus,
// Tab moves from its first command to the command's button, Space presses it.
bool Choose(xcb_window_t window, const shell::TrayMenuModel& menu, unsigned id) {
  const int index = shell::CMenuWindow::ButtonIndex(menu, id);
  if (index < 0)
    return false;
  QStringList keys = {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")};
  for (int i = 0; i < index; ++i)
    keys << QStringLiteral("Tab");
  keys << QStringLiteral("space");
  return uitest::Xdotool(
             {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)}) &&
         uitest::Xdotool(keys);
}

// The menu a right click shows for a fresh program folder with these settings.
shell::TrayMenuModel RightClickMenu(const std::string& institution) {
  std::vector<int> userMenu;
  return shell::TrimForRightClick({true, plat::Utf8ToUtf16(institution), false}, userMenu);
}

// `environment` on the X server this test runs on.
QProcessEnvironment WithThisDisplay(QProcessEnvironment environment) {
  const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), own.value(QStringLiteral("DISPLAY")));
  if (own.contains(QStringLiteral("XAUTHORITY")))
    environment.insert(QStringLiteral("XAUTHORITY"), own.value(QStringLiteral("XAUTHORITY")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  return environment;
}

// A start of the build's program without arguments, as the menu entry starts it, while `program` runs;
// its exit code (-1 when it did not end in time).
int SecondStart(tvxtest::RunningTarvenix& program) {
  QProcess second;
  second.setProcessEnvironment(program.Environment());
  second.start(QString::fromStdString(tvxtest::RunningTarvenix::ProgramPath()), QStringList());
  if (!second.waitForFinished(kBoundMs)) {
    second.kill();
    second.waitForFinished();
    return -1;
  }
  return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

// A notification area's watcher as a desktop's panel runs it: it says a host is there and keeps the
// services of the items that register.
class FakeStatusNotifierWatcher : public QDBusVirtualObject {
 public:
  static constexpr char kService[] = "org.kde.StatusNotifierWatcher";
  static constexpr char kPath[] = "/StatusNotifierWatcher";

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierWatcher\">"
        "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" "
        "direction=\"in\"/></method>"
        "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" "
        "direction=\"in\"/></method>"
        "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
        "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
        "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
        "</interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString member = message.member();
    if (member == QLatin1String("RegisterStatusNotifierItem") && message.arguments().size() == 1) {
      QString item = message.arguments()[0].toString();
      // An item names its service, or only its path on the caller's connection.
      if (item.startsWith(QLatin1Char('/')))
        item = message.service();
      items.push_back(item);
      connection.send(message.createReply());
      return true;
    }
    if (member == QLatin1String("RegisterStatusNotifierHost")) {
      connection.send(message.createReply());
      return true;
    }
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
      const QVariantMap all = {{QStringLiteral("RegisteredStatusNotifierItems"), QStringList(items)},
                               {QStringLiteral("IsStatusNotifierHostRegistered"), true},
                               {QStringLiteral("ProtocolVersion"), 0}};
      if (member == QLatin1String("Get") && message.arguments().size() == 2) {
        connection.send(message.createReply(
            QVariant::fromValue(QDBusVariant(all.value(message.arguments()[1].toString())))));
        return true;
      }
      if (member == QLatin1String("GetAll")) {
        connection.send(message.createReply(all));
        return true;
      }
    }
    return false;
  }

  QList<QString> items;
};

// The labels of a com.canonical.dbusmenu layout (id, properties, children), depth first.
void ReadLabels(const QDBusArgument& layout, std::set<QString>& labels) {
  layout.beginStructure();
  int id = 0;
  QVariantMap properties;
  layout >> id >> properties;
  layout.beginArray();
  while (!layout.atEnd()) {
    QDBusVariant child;
    layout >> child;
    ReadLabels(child.variant().value<QDBusArgument>(), labels);
  }
  layout.endArray();
  layout.endStructure();
  if (properties.contains(QStringLiteral("label")))
    labels.insert(properties.value(QStringLiteral("label")).toString());
}

// The labels of the menu that the item `service` exports, as a panel asks for them before it shows the
// menu (AboutToShow, then the layout).
std::set<QString> ExportedMenu(QDBusConnection& bus, const QString& service) {
  std::set<QString> labels;
  QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
  const QDBusMessage menuPath = bus.call(get, QDBus::Block, kBoundMs);
  if (menuPath.type() != QDBusMessage::ReplyMessage || menuPath.arguments().isEmpty())
    return labels;
  const QString path =
      menuPath.arguments()[0].value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
  const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
  QDBusMessage aboutToShow =
      QDBusMessage::createMethodCall(service, path, menuInterface, QStringLiteral("AboutToShow"));
  aboutToShow << 0;
  bus.call(aboutToShow, QDBus::Block, kBoundMs);
  QDBusMessage getLayout =
      QDBusMessage::createMethodCall(service, path, menuInterface, QStringLiteral("GetLayout"));
  getLayout << 0 << -1 << QStringList();
  const QDBusMessage layout = bus.call(getLayout, QDBus::Block, kBoundMs);
  if (layout.type() == QDBusMessage::ReplyMessage && layout.arguments().size() == 2)
    ReadLabels(layout.arguments()[1].value<QDBusArgument>(), labels);
  return labels;
}

// The texts of the menu's commands.
std::set<QString> Labels(const std::vector<shell::TrayMenuItem>& items) {
  std::set<QString> labels;
  for (const shell::TrayMenuItem& item : items) {
    if (item.separator)
      continue;
    labels.insert(QString::fromStdU16String(item.text));
    if (item.submenu) {
      const std::set<QString> sub = Labels(item.children);
      labels.insert(sub.begin(), sub.end());
    }
  }
  return labels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Fail("usage: tvx-shell-MenuWindowOnX11 <folder>");
    return 1;
  }
  QApplication app(argc, argv);
  if (const int missing = uitest::XcbMissing("menu window on X11"))
    return missing;
  if (const int missing = uitest::XdotoolMissing("menu window on X11"))
    return missing;
  const std::string out = argv[1];
  uitest::X11Windows windows;
  if (!windows.Connected()) {
    Fail("no X server");
    return 1;
  }

  // Started from the menu: the window opens by itself; its "DUR 설정" opens the settings window.
  int fullHeight = 0;
  {
    tvxtest::TempHome home;
    tvxtest::RunningTarvenix program(home);
    Prepare(program, "12345678");
    if (!program.Start({})) {
      Fail("tarvenix did not start: " + program.Failure());
      return 1;
    }
    std::optional<xcb_window_t> window = windows.WaitFor(kWindowTitle);
    if (!window) {
      Fail("no window \"DUR 점검 프로그램\" after a start from the menu:\n" + program.Failure() +
           program.LogText());
    } else {
      fullHeight = windows.Size(*window).second;
      if (!SaveGrab(*window, out + "/menu-window-program.png"))
        Fail("the window could not be grabbed");
      if (!Choose(*window, RightClickMenu("12345678"), shell::ID_CONFIG))
        Fail("\"DUR 설정\" could not be chosen with the keyboard");
      const std::optional<xcb_window_t> settings = windows.WaitFor("환경설정");
      if (!settings) {
        Fail("\"DUR 설정\" did not open the settings window");
      } else {
        windows.Close(*settings);
      }
      windows.Close(*window);
      if (!tvxtest::RunUntil([&] { return !windows.Find(kWindowTitle); }, kBoundMs))
        Fail("the window did not close");
    }
    if (!program.OwnsName() || !program.ServesAFreshClient())
      Fail("with its window closed, the program no longer serves the bus");

    // Started again from the menu: the running program shows its window; the second start ends with 0.
    const int second = SecondStart(program);
    if (second != 0)
      Fail("the second start ended with " + std::to_string(second));
    if (!windows.WaitFor(kWindowTitle))
      Fail("a second start did not show the window again");
    if (program.LogText().find("no notification area: the menu window opens") == std::string::npos)
      Fail("the log does not say why the window opened:\n" + program.LogText());
    const int exit = program.Terminate();
    if (exit != 0)
      Fail("tarvenix ended with " + std::to_string(exit));
  }

  // A reduced institution: the window holds fewer commands.
  {
    tvxtest::TempHome home;
    tvxtest::RunningTarvenix program(home);
    Prepare(program, "11911111");
    if (!program.Start({})) {
      Fail("tarvenix did not start: " + program.Failure());
    } else if (const std::optional<xcb_window_t> window = windows.WaitFor(kWindowTitle); !window) {
      Fail("no window for a reduced institution");
    } else {
      const int height = windows.Size(*window).second;
      if (!SaveGrab(*window, out + "/menu-window-reduced-program.png"))
        Fail("the reduced window could not be grabbed");
      if (height <= 0 || height >= fullHeight)
        Fail("the reduced window (" + std::to_string(height) +
             " pixels high) is not shorter than the full one (" + std::to_string(fullHeight) + ")");
    }
    program.Terminate();
  }

  // Started for automation: nothing opens.
  {
    tvxtest::TempHome home;
    tvxtest::RunningTarvenix program(home);
    Prepare(program, "12345678");
    if (!program.Start({QStringLiteral("-Embedding")})) {
      Fail("tarvenix did not start for automation: " + program.Failure());
    } else {
      tvxtest::RunUntil([&] { return windows.Find(kWindowTitle).has_value(); }, kQuietMs);
      if (windows.Find(kWindowTitle))
        Fail("a start for automation opened the window");
    }
    program.Terminate();
  }

  // A notification area on the bus: the icon registers, its menu lists the commands, no window opens.
  {
    tvxtest::TempHome home;
    tvxtest::RunningTarvenix program(home);
    Prepare(program, "12345678");
    if (!program.StartBus()) {
      Fail("no private bus: " + program.Failure());
      return 1;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(program.BusAddress(), QStringLiteral("panel"));
    FakeStatusNotifierWatcher watcher;
    if (!bus.registerVirtualObject(QLatin1String(FakeStatusNotifierWatcher::kPath), &watcher) ||
        !bus.registerService(QLatin1String(FakeStatusNotifierWatcher::kService))) {
      Fail("the watcher could not be put on the bus");
      return 1;
    }
    // The watcher answers on this thread: the test serves its loop while the program starts.
    if (!program.Launch({}) || !tvxtest::RunUntil([&] { return program.OwnsName(); }, kBoundMs)) {
      Fail("tarvenix did not start beside a notification area: " + program.Failure());
    } else {
      if (!tvxtest::RunUntil([&] { return !watcher.items.isEmpty(); }, kBoundMs)) {
        Fail("the icon did not register with the watcher:\n" + program.LogText() + program.Failure());
      } else {
        const std::set<QString> exported = ExportedMenu(bus, watcher.items.front());
        for (const QString& label : Labels(RightClickMenu("12345678").Items()))
          if (!exported.count(label))
            Fail("the exported menu lacks \"" + label.toStdString() + "\"");
      }
      tvxtest::RunUntil([&] { return windows.Find(kWindowTitle).has_value(); }, kQuietMs);
      if (windows.Find(kWindowTitle))
        Fail("the window opened although the icon is in a notification area");
    }
    program.Terminate();
    bus.unregisterService(QLatin1String(FakeStatusNotifierWatcher::kService));
    bus.unregisterObject(QLatin1String(FakeStatusNotifierWatcher::kPath));
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("panel"));

  // A start from the menu while the program that runs cannot show its window (it runs without a display,
  // as a bus activation without a desktop starts it; or it does not answer): the start shows a box that
  // says what runs and how to end it, and ends with 0 once the user has closed it.
  {
    tvxtest::TempHome home;
    tvxtest::RunningTarvenix program(home);
    if (!program.Start()) {
      Fail("tarvenix did not start without a display: " + program.Failure());
    } else {
      for (const auto& [stopped, picture] : {std::pair{false, "/second-start-no-display-program.png"},
                                             std::pair{true, "/second-start-no-answer-program.png"}}) {
        if (stopped)
          program.Signal(SIGSTOP);
        QProcess second;
        second.setProcessEnvironment(WithThisDisplay(program.Environment()));
        second.start(QString::fromStdString(tvxtest::RunningTarvenix::ProgramPath()), QStringList());
        const std::optional<xcb_window_t> box = windows.WaitFor("Tarvenix");
        if (!box) {
          Fail(std::string("no box for a start from the menu") +
               (stopped ? " (no answer)" : " (no display)"));
        } else {
          if (!SaveGrab(*box, out + picture))
            Fail("the box could not be grabbed");
          if (second.state() == QProcess::NotRunning)
            Fail("the start did not wait for the user to close its box");
          windows.Close(*box);
        }
        if (second.state() != QProcess::NotRunning && !second.waitForFinished(kBoundMs)) {
          Fail("the start from the menu did not end");
          second.kill();
          second.waitForFinished();
        } else if (second.exitStatus() != QProcess::NormalExit || second.exitCode() != 0) {
          Fail("the start from the menu ended with " + std::to_string(second.exitCode()));
        }
        if (stopped)
          program.Signal(SIGCONT);
      }
      program.Terminate();
    }
  }

  // The notification area comes after the start (a panel that starts after the log-in's programs): the
  // icon registers with its watcher once it is there.
  {
    tvxtest::TempHome home;
    tvxtest::RunningTarvenix program(home);
    Prepare(program, "12345678");
    if (!program.Start({})) {
      Fail("tarvenix did not start: " + program.Failure());
    } else {
      // The program has looked for a notification area during its start and found none.
      QDBusConnection bus = QDBusConnection::connectToBus(program.BusAddress(), QStringLiteral("late panel"));
      FakeStatusNotifierWatcher watcher;
      if (!bus.registerVirtualObject(QLatin1String(FakeStatusNotifierWatcher::kPath), &watcher) ||
          !bus.registerService(QLatin1String(FakeStatusNotifierWatcher::kService))) {
        Fail("the watcher could not be put on the bus");
      } else if (!tvxtest::RunUntil([&] { return !watcher.items.isEmpty(); }, kBoundMs)) {
        Fail("the icon did not register with a watcher that came after the start:\n" + program.LogText() +
             program.Failure());
      }
      program.Terminate();
      bus.unregisterService(QLatin1String(FakeStatusNotifierWatcher::kService));
      bus.unregisterObject(QLatin1String(FakeStatusNotifierWatcher::kPath));
    }
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("late panel"));

  std::printf("menu window on X11: %s\n", g_failures == 0 ? "passed" : "FAILED");
  return g_failures == 0 ? 0 : 1;
}
