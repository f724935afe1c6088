#pragma once
// The start-up and shutdown of tarvenix. InitInstance runs the start's steps in a fixed order; the
// first that fails ends the start (with its message where the user is to see one). It turns the
// process into the resident program: the automation classes served on the session bus, the hidden
// main frame with its timers, the local tables; or, for "Regserver" and "Unregserver", it only writes
// or removes the registration and ends.
//
// One resident program runs per user session: the instance lock "TARVENIX-Mutex" is taken right after
// the wait of a self-update's start, so a second instance leaves before it changes anything (the
// registration runs take no lock); one started without arguments (the menu entry, a terminal, the
// log-in start) first asks the program that runs to show its menu window (SecondStart.h). One the bus
// started for a client ("Embedding") waits a little for the program that holds the lock to take the
// bus name (it may be starting): then the bus hands the client to it, and this one ends with 0. When
// it does not (it is stopped, hangs, or serves another session's bus), this one ends with 1, which
// the bus answers to the waiting client at once (with an exit code of 0 the client would wait for the
// bus's activation time-out), and its log says which process holds the lock and how to end it. The bus
// name is claimed last, when everything it serves is ready. A start from the menu or the log-in then
// has the frame look for a notification area (CMainFrame::OnStartComplete).
//
// A stop asked for during the start (SIGTERM or SIGINT) ends it after the running step; a self-update's
// wait for the previous instance looks for it at every poll.
//
// Closing (the tray's exit, SIGTERM or SIGINT, the loss of the bus connection once the name is claimed,
// or a failure once the frame exists) runs the frame's close, then ExitInstance: the server, the
// workers joined, the open windows deleted, the certificate layer, the instance lock. A program whose
// session bus has ended (the user logged out) can serve nobody any more, and its lock would keep the
// next session's program from starting: it closes as at a log-out's SIGTERM, and ends with 0.
#include <QStringList>
#include <memory>
#include <string>

#include "automation/ClassRegistry.h"
#include "platform/processes/InstanceLock.h"
#include "shell/startup/CommandLine.h"

namespace automation::bus {
class AutomationServer;
}

namespace shell {

class CMainFrame;
class SecondStartListener;
class SessionBusWatch;
class StartupServices;

class CQuvaDurApp {
 public:
  static constexpr char kInstanceLockName[] = "TARVENIX-Mutex";
  // How long a self-update's start waits for the previous instance, and how often it looks.
  static constexpr uint64_t kAutoUpdateWaitMs = 300000;
  static constexpr unsigned kAutoUpdatePollMs = 200;
  // How long a copy the bus started waits for the lock's holder to take the bus name (at the same
  // pace): longer than the holder's start from its lock to its name takes, and well below what a
  // client can be kept waiting.
  static constexpr uint64_t kLockHolderWaitMs = 5000;

  CQuvaDurApp(QStringList arguments, StartupServices& services);
  ~CQuvaDurApp();
  CQuvaDurApp(const CQuvaDurApp&) = delete;
  CQuvaDurApp& operator=(const CQuvaDurApp&) = delete;

  // Runs the start. True when the message loop is to run (the resident program); false when the
  // process is to end with ExitCode().
  bool InitInstance();
  // Releases what the start acquired (once; the destructor calls it too); returns the exit code.
  int ExitInstance();
  // 0 for a resident program that closed, a registration run done, or a second instance (one the bus
  // started: when the holder of the lock serves the bus); 1 for a failed start or a failed
  // registration, or a second instance the bus started that no program serves.
  int ExitCode() const { return m_exitCode; }

  // The application's commands: the about box, and the exit after the user confirms.
  void OnAppAbout();
  void OnAppExit();

  CMainFrame* MainFrame() const { return m_frame.get(); }
  const automation::ClassRegistry& Classes() const { return m_classes; }
  bool StartedByCom() const { return m_startedByCom; }
  bool HoldsInstanceLock() const { return m_lock.IsHeld(); }

 private:
  bool Fail();
  // True (the start ends with 0) when a stop was asked for; what the start made so far is closed.
  bool Stopped();
  bool FailAfterFrame(const char* what);
  bool AwaitPreviousInstance();
  bool Register(const QString& serviceName) const;
  bool OpenLocalDatabase();
  void StartNotices();

  // The steps of InitInstance, in their order; each false ends the start (its exit code set).
  bool PrepareFolders();
  // A self-update's start: the previous instance has ended.
  bool WaitOutPreviousInstance();
  bool TakeInstanceLock(CommandLine::Mode mode);
  // Started by the bus while another holds the lock: whether the holder serves this bus by now.
  bool LockHolderServesTheBus();
  // Says that this copy, started by the bus, cannot serve: which process holds the lock, how to end it.
  void ReportLockHolder();
  // Records the program folder as the installation's and makes it the working folder.
  std::string EnterProgramFolder();
  bool ConnectToBus();
  bool InitializeCertificates(const std::string& folder);
  // The automation classes and their server, which does not claim its name yet.
  void ConnectClasses();
  // Runs "Regserver" or "Unregserver"; true when the start was one of them and ends here.
  bool RegistrationOnly(CommandLine::Mode mode);
  bool CreateFrame();
  void ListenForSecondStarts();
  // The bus name claimed, the frame told that the start is complete, the bus watched.
  bool ClaimBusName();
  void OnBusLost();

  CommandLine m_commandLine;
  StartupServices& m_services;
  int m_exitCode = 0;
  bool m_exited = false;
  bool m_startedByCom = false;
  bool m_handedOver = false;  // a self-update started the updated program, which takes over
  bool m_certificates = false;
  plat::InstanceLock m_lock{kInstanceLockName};
  automation::ClassRegistry m_classes;
  std::unique_ptr<automation::bus::AutomationServer> m_server;
  std::unique_ptr<CMainFrame> m_frame;
  std::unique_ptr<SecondStartListener> m_secondStarts;
  std::unique_ptr<SessionBusWatch> m_busWatch;
};

}  // namespace shell
