/*
 * Runs a once-a-minute timer that compares the local hour with the configured sync hour and asks
 * the owner for a sync the first time they match within a stay in that hour. The constructors
 * route the timer set's handler to OnTick. Start records the owner and arms the first tick, each
 * tick re-arms the next, and SignalStop ends the cycle by clearing the running flag and killing
 * the timer.
 */
#include "shell/background/CronThread.h"

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/program/ShellServices.h"
#include "shell/frame/MainFrame.h"

namespace shell {

namespace {

int SyncClock() {
  return core::g_cfgDur->m_nSyncDBClock;
}

}  // namespace

CCronThread::CCronThread(plat::Clock& clock)
    : CCronThread(std::make_unique<plat::QtTimerSet>(), nullptr, clock) {}

CCronThread::CCronThread(plat::TimerSet& timers, plat::Clock& clock) : CCronThread(nullptr, &timers, clock) {}

// m_ownTimers is declared before m_timers, so when no set is passed, the owned one exists by the
// time the reference binds to it.
CCronThread::CCronThread(std::unique_ptr<plat::TimerSet> own, plat::TimerSet* timers, plat::Clock& clock)
    : m_ownTimers(std::move(own)), m_timers(timers ? *timers : *m_ownTimers), m_clock(clock) {
  m_timers.SetHandler([this](unsigned id) {
    if (id == kTickTimer)
      OnTick();
  });
}

CCronThread::~CCronThread() {
  SignalStop();
  m_timers.SetHandler(nullptr);
}

void CCronThread::Start(CMainFrame& owner) {
  Start(static_cast<net::ShellServices&>(owner));
}

void CCronThread::Start(net::ShellServices& owner) {
  m_pOwner = &owner;
  m_bRunning = true;
  m_nClock = SyncClock();
  core::g_durLogger.Log("started.... setting clock", nullptr, core::LOG_INFO, m_nClock);
  m_bRequested = false;
  m_timers.SetTimer(kTickTimer, kTickMs);
}

void CCronThread::SignalStop() {
  m_bRunning = false;
  m_timers.KillTimer(kTickTimer);
}

void CCronThread::OnTick() {
  if (!m_bRunning)
    return;
  // The timer is armed again before any check, so a tick that returns early on -1 still leaves the
  // next minute armed.
  m_timers.SetTimer(kTickTimer, kTickMs);
  const int b = SyncClock();
  if (b == -1)
    return;
  if (b != m_nClock)
    core::g_durLogger.Log("changed.... setting clock", nullptr, core::LOG_INFO, b);
  const int hour = m_clock.Now().hour;
  const int c = SyncClock();
  // With the setting at 9, the 9:00 tick sets m_bRequested and asks once. The ticks from 9:01 to
  // 9:59 ask nothing. The 10:00 tick clears the flag, so the next day's 9:00 asks again.
  if (hour != c) {
    m_bRequested = false;
  } else if (!m_bRequested) {
    m_bRequested = true;
    if (m_pOwner)
      m_pOwner->StartSyncUser("지정시각");
  }
  m_nClock = b;
}

}  // namespace shell
