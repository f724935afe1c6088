#pragma once
// Two pieces of the main frame's background work. The settings report sends the program's
// configuration to the service as one "N1700" request an hour after start, and once more three hours
// later when that failed. The keep-alive check connects to the check server (or the broker) every two
// hours on a worker in the frame's g_aliveThread slot, sends an empty "N1100" and shows the outcome
// through the tray icon: 128 connection good, 395 bad, 396 refused by the server (32006) or timed out.
//
// Everything here runs on the user-interface thread. The report's request blocks it for at most
// [Server] TimeOut. The keep-alive worker posts with a ticket of its own and leaves the slot by Quit,
// so an answer of a check that has timed out reaches nothing.
#include <functional>

#include "core/settings/ServiceTimeouts.h"
#include "platform/threads/TimerSet.h"
#include "platform/time/Clock.h"
#include "shell/frame/FrameParts.h"
#include "shell/frame/WorkerSlot.h"

namespace shell {

class ReportAndAliveCheck : public ReportDriver {
 public:
  static constexpr unsigned kReportMs = 3600000;
  static constexpr unsigned kReportRetryMs = 10800000;
  static constexpr unsigned kAliveMs = 7200000;

  // Tray icon resources.
  static constexpr unsigned kIconConnected = 128;
  static constexpr unsigned kIconDisconnected = 395;
  static constexpr unsigned kIconRefused = 396;

  // `timers` are the frame's (TIMER_PERIOD_DURCFG, TIMER_PERIOD_ALIVECHK, TIMER_TIMEOUT_ALIVECHK);
  // `aliveThread` the keep-alive slot, `durThread` the background worker slot (only looked at);
  // `clock` the tick count the certificate object stamps its login with; `setTrayIcon` changes the
  // tray icon (may be empty).
  ReportAndAliveCheck(plat::TimerSet& timers, WorkerSlot& aliveThread, const WorkerSlot& durThread,
                      plat::Clock& clock, std::function<void(unsigned icon)> setTrayIcon);
  ReportAndAliveCheck(const ReportAndAliveCheck&) = delete;
  ReportAndAliveCheck& operator=(const ReportAndAliveCheck&) = delete;

  // 0 sent; 12006 the background worker slot is taken; 13001 no institution code (or not 8 digits);
  // 12002 no fresh certificate login and no broker; else SetLastErrorMsg of the send's failure.
  int TransmitDurCfgIni();
  // 0 started or already running; 10001 the worker cannot be resumed; 12001 the connect failed;
  // else the worker's Prepare error.
  int StartAliveCheck();
  // WM_ALIVE_COMPLETE and WM_ALIVE_REPLY.
  void AliveCheckComplete() override;
  void OnAliveReply() override;
  // TIMER_PERIOD_DURCFG, TIMER_PERIOD_ALIVECHK or TIMER_TIMEOUT_ALIVECHK fired.
  void OnTimer(unsigned id) override;

  bool DurCfgRetried() const { return m_bDurCfgRetried; }

 private:
  void SetIcon(unsigned icon);
  bool LoginIsFresh() const;

  plat::TimerSet& m_timers;
  WorkerSlot& m_aliveThread;
  const WorkerSlot& m_durThread;
  plat::Clock& m_clock;
  std::function<void(unsigned)> m_setTrayIcon;
  bool m_bDurCfgRetried = false;
  // The running keep-alive check's time-outs, taken from the settings when it starts.
  core::ServiceTimeouts m_aliveTimeouts;
};

}  // namespace shell
