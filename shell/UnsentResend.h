#pragma once
// The resend of stored unsent checks. A run connects the frame's background worker (the g_durThread
// slot), sends one keep-alive and, when it is answered, rebuilds up to 100 stored checks (oldest
// first) as "N0400" requests and sends them one at a time; each stored check the server has taken
// is deleted, each reply gets one record in the transmission history (log/History.Resend), and the
// end of the run shows a summary when [SendDur] ExitMsg is on. A run lasts at most [Server] TimeOut.
// Runs start from the resend timer (TIMER_PERIOD_RETR), the tray command and the automation client.
//
// Everything here runs on the user-interface thread. A run's worker posts with a ticket of its own
// and leaves the slot by Quit, which also makes it let go of the request it holds, so nothing of an
// ended run (late reply, completion, time-out) reaches the next one or a request that is gone.
#include <string>

#include "core/LogFile.h"
#include "platform/TimerSet.h"
#include "platform/UiPost.h"
#include "shell/FrameParts.h"
#include "shell/ResendQueue.h"
#include "shell/WorkerSlot.h"

namespace shell {

class UnsentResend : public ResendDriver {
 public:
  static constexpr int kUnknownFailure = 10001;
  static constexpr int kConnectFailed = 12001;
  static constexpr int kNotLoggedIn = 12002;
  static constexpr int kSendRunning = 12006;
  static constexpr int kNoAdminCode = 13001;
  static constexpr int kRefDbError = 11002;
  static constexpr int kLocalDbError = 11003;
  // Stored checks rebuilt per run.
  static constexpr int kMaxPerRun = 100;

  // `timers` are the frame's (TIMER_TIMEOUT_RETR, TIMER_TIMEOUT_RETR_START, TIMER_PERIOD_RETR),
  // `durThread` its background worker slot.
  UnsentResend(plat::TimerSet& timers, WorkerSlot& durThread);
  ~UnsentResend() override;
  UnsentResend(const UnsentResend&) = delete;
  UnsentResend& operator=(const UnsentResend&) = delete;

  // 0 started; 12006 the worker slot is taken; 13001 no institution code; 12002 not logged in and no
  // broker; else the error of CreateDurThread.
  int StartRetransmit(const std::string& reason) override;
  // 0, 10001 (the worker cannot be resumed), 12001 (connect failed) or the worker's Prepare error;
  // a worker that is not ready is ended.
  int CreateDurThread(const std::string& reason);
  // The keep-alive's completion (WM_DUR_COMPLETE, argument the answer's status byte).
  static void OnResendPingDone(plat::LParam status);
  void BeginResendQueue();
  // Rebuilds the oldest stored checks into m_durItemList: 0, or 11003 when the local database cannot
  // be read.
  int RebuildUnsentRequest();
  void FillRetransmitQueue();
  void SendNextResend(net::CDurItem* item);
  // A request's completion (WM_DUR_COMPLETE, argument the request).
  static void OnRetransmitReply(plat::LParam item);
  // Deletes the stored check of `item` in one transaction: 0, or 11003.
  int MarkSent(const net::CDurItem& item);
  // The scheduled-resend quota for `count` stored checks from the reference database's "99" row
  // (0 without the row): 0 with `quota` set, or 11002 (logged) with `quota` left as it was.
  int GetInfmCode(int count, int& quota);
  // TIMER_TIMEOUT_RETR, TIMER_TIMEOUT_RETR_START or TIMER_PERIOD_RETR fired.
  void OnTimer(unsigned id) override;

  // The number of stored checks when the frame was created; returns the quota that follows from it.
  int ResendQuota(int unsentAtStart) override;
  int UnsentAtStart() const { return m_nUnsentAtStart; }
  int Quota() const { return m_nResendQuota; }
  int ResendOk() const { return m_nResendOk; }
  int ResendFail() const { return m_nResendFail; }
  const CDurItemList& DurItems() const { return m_durItemList; }
  const CSendItemList& SendItems() const { return m_sendItemList; }

 private:
  void PingDone(int status);
  void RetransmitReply(net::CDurItem* item);
  void OnScheduledResend();
  // Ends the run's worker: it lets go of its request and nothing it posts arrives any more.
  void EndWorker();
  bool LoggedInOrBroker() const;

  plat::TimerSet& m_timers;
  WorkerSlot& m_durThread;

  CSendItemList m_sendItemList;
  CSendItemList::Position m_posResend;
  CDurItemList m_durItemList;
  int m_nResendOk = 0;
  int m_nResendFail = 0;
  int m_nResendQuota = 0;
  int m_nUnsentAtStart = 0;
  // The run's history record as the connect left it; a time-out writes this one, never the record
  // the worker may be filling at that moment.
  core::SLogOne m_runRecord;
};

}  // namespace shell
