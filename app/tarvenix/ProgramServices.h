#pragma once
// The start-up services of the tarvenix program: the default ones, except that a test of the running
// program may shorten periods of the main frame's timers that it cannot wait for (the first notice
// fetch comes three minutes after the start, the next ones an hour apart) through the environment:
//   TARVENIX_TIMER_MS="<timer id>=<ms>[,<timer id>=<ms>...]"   (say "100007=300")
// Every arming of such a timer then runs for the given period, never shorter than kShortestMs: a timer
// re-armed after its own work (the notice fetch, say) would otherwise send its request without pause.
// Such a test may also shorten the wait of a call for the main database that another connection holds
// (core::CDurDb::CallWaitMs, seconds by default), so it can hold the database past it without waiting:
//   TARVENIX_STORE_WAIT_MS="<ms>"
// They also see a stop asked for by a signal and whether a user can see the program's windows.
#include <csignal>
#include <map>
#include <memory>

#include "platform/threads/TimerSet.h"
#include "shell/startup/StartupServices.h"

namespace tarvenix {

// Timers on the user-interface thread whose listed ids run for the listed periods.
class OverriddenTimers : public plat::TimerSet {
 public:
  explicit OverriddenTimers(std::map<unsigned, unsigned> periods);
  void SetTimer(unsigned id, unsigned ms) override;
  void KillTimer(unsigned id) override;
  bool IsSet(unsigned id) const override;

  static constexpr unsigned kShortestMs = 50;

  // "id=ms" pairs separated by commas; a pair that is not two numbers is skipped, a period below
  // kShortestMs becomes kShortestMs.
  static std::map<unsigned, unsigned> Parse(const char* text);

 private:
  std::map<unsigned, unsigned> m_periods;
  plat::QtTimerSet m_timers;
};

class ProgramServices : public shell::StartupServices {
 public:
  // `programFiles`: the program's folders and file passes, which the program owns for its whole run.
  // `stopRequested` is set by the program's signal handler once a stop is asked for.
  // Applies TARVENIX_STORE_WAIT_MS.
  ProgramServices(net::CGlobalManager& programFiles, bool windowsSeen,
                  const volatile std::sig_atomic_t& stopRequested);
  bool StopRequested() override { return m_stopRequested != 0; }

 protected:
  std::unique_ptr<plat::TimerSet> MakeFrameTimers() override;

 private:
  const volatile std::sig_atomic_t& m_stopRequested;
};

}  // namespace tarvenix
