#pragma once
// The daily sync at the hour the user chose ([Option] SyncDB_Clock, 0 to 23): once a minute the
// scheduler compares the local hour with the setting and, the first time it finds them equal, asks
// the main frame for a component sync with the reason "지정시각". So the sync is asked for once per
// stay within the chosen hour, also when the program starts within it; a request that is refused
// (a sync already runs) is not repeated within that hour.
//
// It keeps the name of the scheduling thread it replaces, but runs no thread: its minute is a timer on
// the user-interface thread, where the sync's state lives, and stopping it ends it at once.
#include <memory>

#include "platform/threads/TimerSet.h"
#include "platform/time/Clock.h"
#include "shell/frame/FrameParts.h"

namespace net {
class ShellServices;
}

namespace shell {

class CCronThread : public Scheduler {
 public:
  static constexpr unsigned kTickTimer = 1;
  static constexpr unsigned kTickMs = 60000;

  // On a timer of its own on the calling (user-interface) thread, with the local hour of `clock`.
  explicit CCronThread(plat::Clock& clock = plat::SystemClock());
  // On `timers` (its id kTickTimer; the handler is taken over).
  CCronThread(plat::TimerSet& timers, plat::Clock& clock);
  ~CCronThread() override;
  CCronThread(const CCronThread&) = delete;
  CCronThread& operator=(const CCronThread&) = delete;

  // Starts the minutes with `owner` as the one whose StartSyncUser is called.
  void Start(CMainFrame& owner) override;
  void Start(net::ShellServices& owner);
  // Stops the minutes; nothing more is asked for.
  void SignalStop() override;
  bool IsRunning() const { return m_bRunning; }

 private:
  CCronThread(std::unique_ptr<plat::TimerSet> own, plat::TimerSet* timers, plat::Clock& clock);
  void OnTick();

  std::unique_ptr<plat::TimerSet> m_ownTimers;
  plat::TimerSet& m_timers;
  plat::Clock& m_clock;
  net::ShellServices* m_pOwner = nullptr;
  bool m_bRunning = false;
  int m_nClock = 0;           // the setting at the last minute
  bool m_bRequested = false;  // the sync was asked for in the current stay within the hour
};

}  // namespace shell
