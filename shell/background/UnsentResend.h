#pragma once
// The resend of the words kept for the service (docs/prescription-life.md): stored checks, and
// cancellations kept in unsent mode. A run connects the frame's background worker (the g_durThread
// slot), sends one keep-alive and, when it is answered, lists up to 100 kept words (oldest first) and
// sends them one at a time, a check as an "N0400" request and a cancellation as an "N0500", each read
// whole from the store just before it goes: a word deleted or replaced since the run began is
// skipped. Each word the server has taken is deleted by its store key (never given twice, so a word
// kept again meanwhile keeps its rows), each reply gets one record in the transmission history
// (log/History.Resend), and the end of the run shows a summary when [SendDur] ExitMsg is on. The
// keep-alive is bounded by [Server] TimeOut and each request by TimeOut_Connect + TimeOut, so a run
// goes on while the service answers.
// Runs start from the resend timer (TIMER_PERIOD_RETR), the tray command and the automation client.
// One process at a time runs for a folder (the folder's resend lock; another answers 12006), and a run
// sends only while it can change the store: the pending notes (core/store/WithdrawnChecks.h) are
// applied first, a word a note written since names, or notes that cannot be read may, waits, and a sent
// word whose rows cannot be deleted is noted so, never sent twice. A word is handed only while nothing
// about its prescription is on its way (a call's message, or a word of this or another program's run
// without an answer yet, core/store/WordsOnTheirWay.h), and stays on its way until the service has
// answered it or its bound has passed. The store is waited for at most
// CDurDb::CallWaitMs at a time, since the user-interface thread serves every client.
//
// Everything here runs on the user-interface thread. A run's worker posts with a ticket of its own
// and leaves the slot by Quit, which also makes it let go of the request it holds, so nothing of an
// ended run (late reply, completion, time-out) reaches the next one or a request that is gone.
#include <memory>
#include <string>

#include "core/logs/LogFile.h"
#include "core/settings/ServiceTimeouts.h"
#include "platform/files/Files.h"
#include "platform/threads/TimerSet.h"
#include "platform/threads/UiPost.h"
#include "shell/background/ResendQueue.h"
#include "shell/frame/FrameParts.h"
#include "shell/frame/WorkerSlot.h"

namespace shell {

class UnsentResend : public ResendDriver {
 public:
  // Stored checks rebuilt per run.
  static constexpr int kMaxPerRun = 100;

  // `timers` are the frame's (TIMER_TIMEOUT_RETR, TIMER_TIMEOUT_RETR_START, TIMER_PERIOD_RETR),
  // `durThread` its background worker slot.
  UnsentResend(plat::TimerSet& timers, WorkerSlot& durThread);
  ~UnsentResend() override;
  UnsentResend(const UnsentResend&) = delete;
  UnsentResend& operator=(const UnsentResend&) = delete;

  // 0 started; 12006 the worker slot is taken; 13001 no institution code; 12002 not logged in and no
  // broker; else the error of CreateDurThread. The run keeps the time-outs of the settings it starts
  // with.
  int StartRetransmit(const std::string& reason) override;
  // Connects within the run's connect time-out: 0, 10001 (the worker cannot be resumed), 12001
  // (connect failed) or the worker's Prepare error; a worker that is not ready is ended.
  int CreateDurThread(const std::string& reason);
  // The keep-alive's completion (WM_DUR_COMPLETE, argument the answer's status byte).
  static void OnResendPingDone(plat::LParam status);
  void BeginResendQueue();
  // Lists the oldest stored checks in m_durItemList, as requests that carry only their keys: 0, or
  // 11003 when the local database cannot be read.
  int RebuildUnsentRequest();
  enum class StoredCheck {
    Read,       // the request carries the kept word whole
    Gone,       // no word is kept under its key any more
    HeldBack,   // a pending note names it, or notes that cannot be read may (core/store/WithdrawnChecks.h)
    Unreadable  // the store cannot be read (logged)
  };
  // Fills the request from the word kept under its key: the three tables of a check ("N0400"), or the
  // one of a cancellation ("N0500").
  // `heldBackToo`: read also a word the notes hold back (not to send it).
  StoredCheck ReadStoredCheck(net::CDurItem& item, bool heldBackToo = false);
  void FillRetransmitQueue();
  // Sends the next queued check that is still stored; ends the run when none is left.
  void SendNextStored();
  // Hands the word to the worker; false when it must not go now (something about its prescription is
  // on its way, or that cannot be recorded).
  bool SendNextResend(net::CDurItem* item);
  // A request's completion (WM_DUR_COMPLETE, argument the request).
  static void OnRetransmitReply(plat::LParam item);
  // Deletes the stored check of `item` in one transaction: 0, or 11003.
  int MarkSent(const net::CDurItem& item);
  // The scheduled-resend quota for `count` stored checks from the reference database's "99" row
  // (0 without the row): 0 with `quota` set, or 11002 (logged) with `quota` left as it was.
  int GetInfmCode(int count, int& quota);
  // TIMER_TIMEOUT_RETR, TIMER_TIMEOUT_RETR_START or TIMER_PERIOD_RETR fired.
  void OnTimer(unsigned id) override;
  // An answer has begun: the request's bound (TIMER_TIMEOUT_RETR) starts over with the run's own
  // time-outs, so the settings changed during a run do not move it.
  void OnDurReply() override;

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
  // The queue is done: the worker ends and the summary is shown.
  void EndRun();
  // Ends the run's worker: it lets go of its request and nothing it posts arrives any more.
  void EndWorker();
  bool LoggedInOrBroker() const;
  // Without an institution code: takes the one the first readable kept word names (its own request's
  // field, as the worker takes it from every request). False when none names one.
  bool TakeInstitutionOfKeptWords();

  plat::TimerSet& m_timers;
  WorkerSlot& m_durThread;
  // The folder's resend lock ("tarvenix-resend.lock" beside tarvenix.db), held from the start of a run
  // to its end: one process at a time sends a folder's stored checks.
  std::unique_ptr<plat::FileLock> m_runLock;

  CSendItemList m_sendItemList;
  CSendItemList::Position m_posResend;
  CDurItemList m_durItemList;
  net::CDurItem* m_pSending = nullptr;  // the request out with the worker, until its completion
  int m_nResendOk = 0;
  int m_nResendFail = 0;
  int m_nResendQuota = 0;
  int m_nUnsentAtStart = 0;
  core::ServiceTimeouts m_timeouts;  // the run's, taken at its start
  // The run's history record as the connect left it; a time-out writes this one, never the record
  // the worker may be filling at that moment.
  core::SLogOne m_runRecord;
  bool m_bToldNoInstitution = false;  // the user was told that no institution code is known
};

}  // namespace shell
