#pragma once
// The real tarvenix program as a billing program meets it: a program folder made of the build's default
// files (in the test's TempHome), a private session bus of its own (so tests that run the program can
// run side by side and never meet another instance's name), and client sessions on that bus.
//
// Typical use:
//   tvxtest::TempHome home;
//   tvxtest::FakeService service;
//   tvxtest::RunningTarvenix program(home);
//   program.UseBroker(service.Port());
//   ASSERT_TRUE(program.Start());
//   auto session = program.Connect();
//   ... calls on a thread of the test (they block without a time-out), bounded with CallWithin ...
//   EXPECT_EQ(program.Terminate(), 0);
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Variant.h"
#include "automation/client/ClientSession.h"
#include "tests/support/fixtures/TempHome.h"

namespace tvxtest {

class RunningTarvenix {
 public:
  // Copies the default program folder into `home` (which must outlive this object).
  explicit RunningTarvenix(const TempHome& home);
  // Ends the program (SIGTERM, then SIGKILL after a bound) and its private bus.
  ~RunningTarvenix();
  RunningTarvenix(const RunningTarvenix&) = delete;
  RunningTarvenix& operator=(const RunningTarvenix&) = delete;

  // Program folder settings, before Start: a key of an INI file of the program folder (value UTF-8,
  // written in the file's encoding).
  void SetIni(const std::string& file, const std::string& section, const std::string& key,
              const std::string& value) const;
  // The fake service as the program's broker (plain messages, no certificate login), and the
  // institution code that lets the program talk to it.
  void UseBroker(int port, const std::string& institutionCode = "12345678") const;

  // The program's environment; by default the test's own, with no DISPLAY or WAYLAND_DISPLAY and
  // QT_QPA_PLATFORM=offscreen (as a copy started by bus activation without a desktop).
  QProcessEnvironment& Environment() { return m_env; }
  // Runs on the X server of the test's DISPLAY instead (xcb); false when the test has none.
  bool UseDisplay();
  // Starts the program with `signal` ignored, as a bus activation does with SIGPIPE (the bus daemon
  // ignores it, and an ignored signal stays so across an exec).
  void IgnoreAtStart(int signal) { m_ignored.push_back(signal); }
  // Puts a copy of the build's program into the program folder and runs that copy, as an installation
  // has it (the program file beside its INI files); the path of the copy.
  std::string InstallProgram();
  // Runs the program at `path` instead of the build's.
  void UseProgram(const std::string& path) { m_program = path; }
  // Starts the program in `folder` (by default the test's own current folder).
  void UseWorkingFolder(const std::string& folder) { m_workingFolder = folder; }

  // Starts the private bus (once; Launch does it too), with the program's environment, which the bus
  // passes on to the programs it starts for a client (activation). False when it did not start.
  bool StartBus();
  // Ends the private bus, as a log-out ends the session's (the program is left as it is); a later
  // StartBus starts a new one, at a new address.
  void EndBus();

  // Starts the program with `arguments` on the private bus and waits (bounded) until it owns its
  // name. False with the program's standard error in `Failure()` when it did not get there.
  bool Start(const QStringList& arguments = {QStringLiteral("-Embedding")}, int boundMs = 30000);
  // Starts the program without waiting for its name (for start-up paths that end early).
  bool Launch(const QStringList& arguments = {QStringLiteral("-Embedding")});
  // Waits (bounded) until the program ended by itself; its exit code, -1 when it crashed or is still
  // running after the bound.
  int WaitForExit(int boundMs = 30000);
  // Sends SIGTERM and waits (bounded); the exit code, -1 when it crashed or did not end.
  int Terminate(int boundMs = 30000);
  // Sends a signal to the program.
  void Signal(int signal) const;
  // Waits (bounded) until the program has installed its own handler of `signal` (before that, the
  // signal would end it the default way). False when it did not, or it ended.
  bool WaitUntilHandling(int signal, int boundMs = 30000);

  // A new client session on the program's bus (its own connection).
  std::shared_ptr<quvadur::ClientSession> Connect() const;
  // Calls `member` of a new "QuvaDur.Client" in a session of its own, on a thread of its own, bounded
  // by `boundMs` (the program is ended when the call does not return in time). True when the call
  // returned kOk in time; its result goes to `result`.
  bool CallClientMember(std::u16string_view member, std::vector<automation::Variant> args,
                        automation::Variant* result = nullptr, int boundMs = 60000);
  // Whether the program's name is owned on its bus right now.
  bool OwnsName() const;
  // Whether a client that connects now is served: it makes a "QuvaDur.Client" and reads a property.
  bool ServesAFreshClient() const;

  QProcess& Process() { return *m_process; }
  const QString& BusAddress() const { return m_busAddress; }
  const TempHome& Home() const { return m_home; }
  // The text of the program's log files (log/*.log, in name order) as UTF-8.
  std::string LogText() const;
  // How many objects of the QuvaDur classes the program has finally released so far, as its debug log
  // records them (set [Log] Log and Debug to 1 before the start).
  int FinalReleases() const;
  // Waits (bounded) until it has finally released at least `count`.
  bool WaitForFinalReleases(int count, int boundMs) const;
  // What the program wrote to standard error so far (and why Start failed, when it did).
  std::string Failure();

  // The build's tarvenix executable and default program folder.
  static std::string ProgramPath();
  static std::string DefaultsFolder();

 private:
  const TempHome& m_home;
  QProcessEnvironment m_env;
  std::unique_ptr<QProcess> m_bus;
  std::unique_ptr<QProcess> m_process;
  std::string m_program = ProgramPath();
  std::string m_workingFolder;
  std::vector<int> m_ignored;
  QString m_busAddress;
  std::string m_stderr;
};

// Runs `call` on a thread of its own and waits for it at most `boundMs`. True when it returned in
// time. When it did not, the thread is left to the caller's `unblock` (say, ending the program, which
// makes a pending bus call fail) and then joined, so nothing outlives the test.
bool CallWithin(int boundMs, const std::function<void()>& call, const std::function<void()>& unblock);

}  // namespace tvxtest
