#pragma once
// How a second start of tarvenix in a session reaches the program that runs there: the running program
// answers the call "ShowMenuWindow" of the interface "kr.quva.Tarvenix.Desktop" at the path
// "/kr/quva/Tarvenix" of its bus name by showing and raising its menu window, or with the error
// org.freedesktop.DBus.Error.Failed when it has none to show (it runs without a display, or its frame
// is closed); a start without arguments that finds the instance lock taken makes that call and ends
// (CQuvaDurApp). The call never starts a program by bus activation: only a program that runs is asked.
// When no window opens, the second start tells the user in a box what runs and how to end it.
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace shell {

inline constexpr char kDesktopPath[] = "/kr/quva/Tarvenix";
inline constexpr char kDesktopInterface[] = "kr.quva.Tarvenix.Desktop";

// The running program's side, registered on its bus while it lives.
class SecondStartListener : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "kr.quva.Tarvenix.Desktop")

 public:
  // `show` runs on the thread that makes the listener (the user-interface thread), once per call; it
  // answers whether the menu window was shown.
  SecondStartListener(QDBusConnection bus, std::function<bool()> show);
  ~SecondStartListener() override;
  // False when the bus refused the path.
  bool IsRegistered() const { return m_registered; }

 public Q_SLOTS:
  Q_SCRIPTABLE void ShowMenuWindow();

 private:
  QDBusConnection m_bus;
  std::function<bool()> m_show;
  bool m_registered = false;
};

// What the second start learns from the program that runs.
struct RunningProgram {
  enum class Answer {
    Shown,       // its menu window shows
    NoWindow,    // it has no window to show: it runs without a display (or is closing)
    NoAnswer,    // no answer within kAskTimeoutMs: it hangs, or is busy (the window opens when it is free)
    NotReached,  // nothing answers at its bus name: it is starting, or it serves another bus
  };
  Answer answer = Answer::NotReached;
  uint32_t pid = 0;  // its process, as the bus knows the owner of its name; 0 when unknown
  QString error;     // the bus's error name and message, for the error output
};

// The second start's side: asks the program that owns `serviceName` on `bus` to show its menu window,
// waiting at most kAskTimeoutMs for the answer. A program that runs answers at once, also from inside
// its modal windows; one that does not is busy in a long step or hangs.
inline constexpr int kAskTimeoutMs = 3000;
RunningProgram AskRunningProgramToShowMenuWindow(QDBusConnection bus, const QString& serviceName);

// The terminal's command that ends the program `pid` (by name, every tarvenix of the user, when 0): as a
// log-out ends one that answers; continued first for one that may be stopped (a stopped process acts on
// no signal but SIGCONT and SIGKILL until it is continued); at once for one that does not end so (it
// hangs).
enum class Ending {
  Answers,
  MayBeStopped,
  Forced
};
std::u16string EndCommand(uint32_t pid, Ending how);

// The text of the box a second start shows when no window opened: what runs, why nothing shows, and how
// the user ends it (the terminal's commands, by process id when it is known).
std::u16string WhyNoWindowText(const RunningProgram& running);

}  // namespace shell
