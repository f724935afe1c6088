#pragma once
// What the start-up and the main frame use of the world around them, with the program's own answers;
// tests derive from it and replace what they need (a fake clock and pause, failing steps, recording
// pieces of the frame, virtual-time timers, a bus name of their own).
#include <QDBusConnection>
#include <QString>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "net/updates/UpdateHost.h"
#include "platform/threads/TimerSet.h"
#include "platform/time/Clock.h"
#include "shell/frame/FrameParts.h"
#include "shell/frame/WorkerSlot.h"

namespace net {
class CCertManager;
class CGlobalManager;
}  // namespace net

namespace shell {

class ComponentSync;
class UnsentResend;
class ReportAndAliveCheck;
class CCronThread;
class DesktopParts;
class CNoticeFetch;

// What the updates ask of the shell: the message dialog and the start of a program.
class ShellUpdateHost : public net::UpdateHost {
 public:
  void ShowMessage(const std::string& text) override;
  bool StartProgram(const std::string& path, const std::vector<std::string>& args) override;
};

class StartupServices {
 public:
  // `windowsSeen`: whether a user can see the program's windows. Without (no display) the certificate
  // login asks nobody and the frame has no portal or help pages to open. `programFiles`: the program's
  // folders and file passes, which the program's start owns for the whole run (its own when none).
  explicit StartupServices(bool windowsSeen = true);
  StartupServices(net::CGlobalManager& programFiles, bool windowsSeen);
  virtual ~StartupServices();
  StartupServices(const StartupServices&) = delete;
  StartupServices& operator=(const StartupServices&) = delete;

  // True once the program is asked to stop (SIGTERM or SIGINT): the start ends after its running step.
  virtual bool StopRequested();
  virtual plat::Clock& Clock();
  // The pause between two looks at the previous instance's lock while a self-update's start waits.
  virtual void Sleep(unsigned ms);
  // The program folder's working folders (backup/, backup/download/, backup/unzip/); false when there
  // is no program folder.
  virtual bool InitializeFolders();
  net::CGlobalManager& ProgramFiles() { return m_programFiles; }
  // The bus the automation server is to serve on; false when it cannot be reached.
  virtual bool ReachBus();
  virtual QDBusConnection Bus();
  virtual QString ServiceName();
  // A second start without arguments: asks the program that runs in this session to show its menu
  // window (SecondStart.h); false when no window opened, said on standard error and in a box that
  // tells the user what runs and how to end it. `lockHolder`: the process that holds the instance lock
  // (0 when unknown), named when the bus knows no owner of the program's name (it serves another
  // session's bus, or it is stopped before it took the name).
  virtual bool ShowRunningProgram(uint32_t lockHolder);
  // The certificate layer: made and bound to its toolkit (false: it cannot be), and released at exit
  // after every worker has ended.
  virtual bool InitializeCertificates(const std::string& programFolder);
  virtual void ReleaseCertificates();
  // Clears what an earlier sync left in the unzip and download folders, then applies a self-update waiting
  // there (or finishes one that was stopped): non-zero when the updated program was started to take over.
  virtual int UpdateTarvenix();
  // Replaces and restarts the companion service when a package of it waits.
  virtual void UpdateOrbalith();
  // The main frame's timers, its random source, its worker slots and its pieces. The background
  // pieces (sync, resend, report and keep-alive, scheduler, notices) are made at the first call, on
  // the user-interface thread, on these timers and slots.
  virtual plat::TimerSet& FrameTimers();
  virtual std::mt19937& Random();
  FrameWorkers& Workers() { return m_workers; }
  virtual FrameParts Parts();
  // Ends the program's message loop (the main frame's close).
  virtual void EndLoop();

 protected:
  // Makes the timers FrameTimers gives (at its first call): Qt timers on the user-interface thread.
  virtual std::unique_ptr<plat::TimerSet> MakeFrameTimers();

 private:
  std::unique_ptr<net::CGlobalManager> m_ownProgramFiles;
  net::CGlobalManager& m_programFiles;
  bool m_windowsSeen = true;
  ShellUpdateHost m_updateHost;
  std::unique_ptr<net::CCertManager> m_cert;
  std::unique_ptr<plat::TimerSet> m_timers;
  std::mt19937 m_random;
  FrameWorkers m_workers;
  // Made after the timers and slots they use, gone before them.
  std::unique_ptr<ComponentSync> m_sync;
  std::unique_ptr<UnsentResend> m_resend;
  std::unique_ptr<ReportAndAliveCheck> m_report;
  std::unique_ptr<CCronThread> m_scheduler;
  std::unique_ptr<CNoticeFetch> m_notices;
  std::unique_ptr<DesktopParts> m_desktop;
};

}  // namespace shell
