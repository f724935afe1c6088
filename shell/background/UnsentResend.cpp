#include "shell/background/UnsentResend.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "check/records/CheckResult.h"
#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/records/CheckRequestHeader.h"
#include "core/records/DurTables.h"
#include "core/records/MedicineRecords.h"
#include "core/records/ResidentScramble.h"
#include "core/records/SocketMessageHeader.h"
#include "core/settings/DurCfg.h"
#include "core/settings/ServiceEndpoint.h"
#include "core/settings/ServiceTimeouts.h"
#include "core/store/CommonDb.h"
#include "core/store/DurDb.h"
#include "core/store/OwedWords.h"
#include "core/store/PrescriptionLife.h"
#include "core/store/TableStatements.h"
#include "core/store/UnsentStore.h"
#include "core/store/WithdrawnChecks.h"
#include "core/store/WordsOnTheirWay.h"
#include "net/certificates/CertAccess.h"
#include "net/transport/DurThread.h"
#include "platform/files/Files.h"
#include "platform/text/Text.h"
#include "shell/frame/MainFrame.h"
#include "ui/messages/MessageSink.h"

namespace shell {

namespace {

UnsentResend* g_pUnsentResend = nullptr;  // the frame's one resend, for the worker's callbacks

void Log(const std::string& message, int level, int code = 0) {
  core::g_durLogger.Log(message, nullptr, level, code);
}

// Key strings of a rebuilt request, in the order the item keeps them.
enum Key {
  kPrscKey,
  kJuminNo,
  kGrantNo,
  kSerial
};

// How a kept word goes to the service: a check as "N0400", a cancellation as "N0500".
const char* MessageCodeOf(const core::KeptWordRef& word) {
  return word.word == core::OwedWord::CancelOwed ? "N0500" : "N0400";
}

unsigned PeriodMs(uint32_t minutes) {
  return CMainFrame::MinutesToMs(minutes);
}

std::unique_ptr<core::CItemMsg> NewTable() {
  return std::make_unique<core::CItemMsg>();
}

// The store is used on the user-interface thread, which serves every client: a store that another
// process holds is waited for as long as inside a client's call, and the run tries again later.
int StoreWaitMs() {
  return core::CDurDb::CallWaitMs();
}

// Held by the process whose run sends the folder's stored checks: two programs on one folder (a user
// logged in twice) never send them both.
std::string RunLockPath() {
  return plat::FolderOf(core::g_cfgDur->m_strLocalDbPathUtf8) + "/tarvenix-resend.lock";
}

}  // namespace

UnsentResend::UnsentResend(plat::TimerSet& timers, WorkerSlot& durThread)
    : m_timers(timers), m_durThread(durThread) {
  g_pUnsentResend = this;
}

UnsentResend::~UnsentResend() {
  if (g_pUnsentResend == this)
    g_pUnsentResend = nullptr;
  // A worker still in the slot must let go of the requests before they go.
  EndWorker();
}

bool UnsentResend::LoggedInOrBroker() const {
  const net::CertAccess* cert = net::GetCertAccess();
  return (cert && cert->IsSigned()) || core::g_cfgDur->m_bBroker;
}

void UnsentResend::EndWorker() {
  // A request given up (at its bound, or as the program ends) stays on its way in the folder's record
  // until its bound has passed: the service may take it until then. One that it takes later still is a
  // limit of the model (docs/prescription-life.md).
  m_pSending = nullptr;
  m_durThread.Quit();
  m_runLock.reset();
}

int UnsentResend::StartRetransmit(const std::string& reason) {
  if (m_durThread.IsSet())
    return core::rc::kSendRunning;
  const auto cfg = core::g_cfgDur.Get();
  if (core::g_strAdminCodeA.Get().empty() && !TakeInstitutionOfKeptWords()) {
    // Nothing tells the code: said once a session, with what to do, not at every period.
    if (!m_bToldNoInstitution) {
      m_bToldNoInstitution = true;
      Log("Resend: no institution code is set and no stored check names one; the billing program sets it "
          "(AdminCode), or Sched.ini [SyncDB] AdminCode holds it",
          core::LOG_ERROR, core::rc::kBadAdminCode);
      if (cfg->m_sendDur.ExitMsg)
        ui::ShowCommonMessage(
            u"요양기관코드 설정이 안되었습니다.\n청구 프로그램에서 요양기관코드를 설정한 뒤 "
            u"다시 전송하십시오.");
    }
    return core::rc::kBadAdminCode;
  }
  if (!LoggedInOrBroker()) {
    if (cfg->m_sendDur.ExitMsg)
      ui::ShowCommonMessage(u"공인인증이 안되었습니다.");
    Log("인증서가 취소되었습니다. - if((g_pCert->IsSigned() == false) && g_cfgDur.IsCrypt())",
        core::LOG_DEBUG);
    return core::rc::kNotLoggedIn;
  }
  // No run of this program is going (its slot is free): a lock still held is of an ended one.
  m_runLock.reset();
  auto runLock = std::make_unique<plat::FileLock>(RunLockPath(), 0, true);
  if (!runLock->Held()) {
    Log("Resend: another program sends the stored checks of this folder now", core::LOG_INFO);
    return core::rc::kSendRunning;
  }
  m_timeouts = core::ServiceTimeoutsOf(*cfg);
  if (const int e = CreateDurThread(reason); e != 0)
    return e;
  // Kept while the worker stands: every end of the run ends the worker and lets the lock go with it.
  m_runLock = std::move(runLock);
  m_durThread.Get()->PostThreadMessage(plat::WM_DUR_SENDALIVE, 0,
                                       plat::CompletionToLParam(&UnsentResend::OnResendPingDone));
  m_timers.KillTimer(TIMER_TIMEOUT_RETR);
  m_timers.SetTimer(TIMER_TIMEOUT_RETR_START, core::TimerMs(m_timeouts.answer));
  return 0;
}

bool UnsentResend::TakeInstitutionOfKeptWords() {
  // The kept words carry the institution the billing program named when it said them; without it the
  // session would stay in unsent mode, every check kept, until a restart.
  std::vector<core::KeptWordRef> words;
  {
    core::CDurDb db(StoreWaitMs());
    if (!db.Open())
      return false;
    try {
      words = core::ListKeptWords(db, kMaxPerRun);
    } catch (const core::CppSQLite3Exception& e) {
      core::LogDbException(e);
    }
    db.Close();
  }
  for (const core::KeptWordRef& word : words) {
    net::CDurItem item;
    item.m_strMsgCode = MessageCodeOf(word);
    item.m_strKeys[kPrscKey] = word.key;
    // A word the notes may withdraw names the institution as well as any.
    if (ReadStoredCheck(item, true) != StoredCheck::Read)
      continue;
    const std::string code = net::AdminCodeOfRequest(item);
    if (code.size() != core::SocketMessageHeader::kAdminCodeSize)
      continue;
    core::g_strAdminCodeA.Set(code);
    Log("Resend: the institution code " + code + " is taken from the stored checks", core::LOG_INFO);
    return true;
  }
  return false;
}

int UnsentResend::CreateDurThread(const std::string& reason) {
  auto created = std::make_unique<plat::Worker<net::CDurThread>>();
  net::CDurThread* worker = created.get();
  m_durThread.Set(std::move(created));
  if (const int e = worker->Prepare(core::CurrentServiceEndpoint(), false); e != 0) {
    EndWorker();
    return e;
  }
  if (!worker->Resume()) {
    EndWorker();
    return core::rc::kUnknownFailure;
  }
  if (worker->Connect(reason, core::SocketMs(m_timeouts.connect)) != 0) {
    EndWorker();
    return core::rc::kConnectFailed;
  }
  m_runRecord = worker->StatusRecord();
  return 0;
}

void UnsentResend::OnResendPingDone(plat::LParam status) {
  if (g_pUnsentResend)
    g_pUnsentResend->PingDone(static_cast<int>(status));
}

void UnsentResend::PingDone(int status) {
  if (!m_durThread.IsSet())
    return;
  // An answer that is not a success leaves the worker to the run's time-out.
  if (status == '0' || status == '2')
    BeginResendQueue();
}

void UnsentResend::BeginResendQueue() {
  m_nResendOk = m_nResendFail = 0;
  m_sendItemList.RemoveAll();
  m_posResend = CSendItemList::Position();
  if (RebuildUnsentRequest() != 0) {
    if (const unsigned period = PeriodMs(core::g_cfgDur->m_sendDur.RetryCycle); period != 0)
      m_timers.SetTimer(TIMER_PERIOD_RETR, period);
    return;
  }
  FillRetransmitQueue();
  m_posResend = m_sendItemList.GetHeadPosition();
  if (!m_posResend)
    return;  // nothing stored: the worker ends by the run's time-out
  // From here on every exchange has its own bound (TIMER_TIMEOUT_RETR): a run goes on as long as the
  // service answers, however long the queue takes.
  m_timers.KillTimer(TIMER_TIMEOUT_RETR_START);
  SendNextStored();
}

int UnsentResend::RebuildUnsentRequest() {
  // Only requests of ended workers are here: Quit made each let go of its request.
  m_durItemList.RemoveAll();
  // A run sends only while it can change the store: what it sends it must be able to delete, and the
  // pending notes (what was withdrawn, cancelled or renumbered) go first.
  if (!core::PrescriptionLife::ApplyPendingNotes())
    return core::rc::kLocalDbError;
  core::CDurDb db(StoreWaitMs());
  if (!db.Open())
    return core::rc::kLocalDbError;
  const bool crypt = !core::g_cfgDur->m_bBroker;
  try {
    // The run's list names the kept words by their keys; each is read whole just before it is sent
    // (ReadStoredCheck), so one replaced or deleted meanwhile is never sent in its old form.
    for (const core::KeptWordRef& word : core::ListKeptWords(db, kMaxPerRun)) {
      auto item = std::make_unique<net::CDurItem>();
      item->m_bCrypt = crypt;
      item->m_strMsgCode = MessageCodeOf(word);
      item->m_strKeys[kPrscKey] = word.key;
      m_durItemList.AddTail(std::move(item));
    }
  } catch (const core::CppSQLite3Exception& e) {
    // A store that cannot be read counts like one that cannot be opened: nothing half-read is sent.
    core::LogDbException(e);
    m_durItemList.RemoveAll();
    db.Close();
    return core::rc::kLocalDbError;
  }
  db.Close();
  return 0;
}

UnsentResend::StoredCheck UnsentResend::ReadStoredCheck(net::CDurItem& item, bool heldBackToo) {
  item.m_request.RemoveAll();
  const std::string& key = item.m_strKeys[kPrscKey];
  core::CDurDb db(StoreWaitMs());
  if (!db.Open())
    return StoredCheck::Unreadable;
  try {
    const std::optional<core::StoredPrescription> named = core::KeptWordPrescription(db, key);
    if (!named) {
      db.Close();
      return StoredCheck::Gone;
    }
    if (!heldBackToo && !core::MaySendKeptWord(db, core::FindNotes(db), key, *named)) {
      db.Close();
      return StoredCheck::HeldBack;
    }
    if (item.m_strMsgCode == "N0500") {
      const std::optional<core::CResidentScramble> scramble = core::CResidentScramble::Load();
      const std::optional<core::CancelFields> cancel =
          scramble ? core::ReadKeptCancel(db, key, *scramble) : std::nullopt;
      if (!cancel) {
        db.Close();
        return StoredCheck::Gone;
      }
      item.m_request.AddItem(cancel->ToItem());
      item.m_strKeys[kJuminNo] = cancel->patJuminNo;
      item.m_strKeys[kGrantNo] = cancel->mprscGrantNo;
      db.Close();
      return StoredCheck::Read;
    }
    core::C점검일반 header;
    if (!core::SelectUnsentPrscByKey(key, db) || !core::ReadPrscRow(header, db)) {
      db.Close();
      return StoredCheck::Gone;
    }
    item.m_strKeys[kJuminNo] = header.patient.PAT_JUMIN_NO;
    item.m_strKeys[kGrantNo] = header.prescription.PRSC_GRANT_NO;
    item.m_strKeys[kSerial] = header.patient.PAT_SERIAL;

    auto first = NewTable();
    core::CStringArrayA headerRow;
    header.ToRow(headerRow);
    first->AddRow(headerRow);
    item.m_request.AddItem(std::move(first));

    auto medicines = NewTable();
    if (core::SelectUnsentMedi(header.PRSC_KEY, db)) {
      for (auto unit = std::make_unique<core::CMediUnit>(); core::ReadMediRow(*unit, db);
           unit = std::make_unique<core::CMediUnit>()) {
        core::CStringArrayA row;
        unit->ToRow(row);
        medicines->AddRow(row);
      }
    }
    item.m_request.AddItem(std::move(medicines));

    auto results = NewTable();
    core::CDurRow where(core::g_tblDurResult);
    where[core::result::PRSC_KEY] = header.PRSC_KEY;
    if (core::SelectRows(db, core::g_tblDurResult, db.ResultQuery(), true, where)) {
      for (auto finding = std::make_unique<check::C점검결과>();
           check::ReadDurResultRow(*finding, db.ResultQuery());
           finding = std::make_unique<check::C점검결과>()) {
        core::CStringArrayA row;
        finding->ToRow(row);
        results->AddRow(row);
      }
    }
    item.m_request.AddItem(std::move(results));
  } catch (const core::CppSQLite3Exception& e) {
    core::LogDbException(e);
    item.m_request.RemoveAll();
    db.Close();
    return StoredCheck::Unreadable;
  }
  db.Close();
  return StoredCheck::Read;
}

void UnsentResend::FillRetransmitQueue() {
  for (auto pos = m_durItemList.GetHeadPosition(); pos;)
    m_sendItemList.AddTail(std::make_unique<CSendItem>(m_durItemList.GetNext(pos)));
}

void UnsentResend::SendNextStored() {
  while (m_posResend) {
    const CSendItemList::Position entry = m_posResend;
    net::CDurItem* item = m_sendItemList.GetNext(m_posResend)->m_pItem;
    switch (ReadStoredCheck(*item)) {
      case StoredCheck::Read:
        if (SendNextResend(item))
          return;
        // Something about its prescription is on its way (a call's message, or a word of a run of
        // this or another program that has not ended): it waits for a later run.
        m_sendItemList.RemoveAt(entry);
        continue;
      case StoredCheck::Gone:
        // Sent by a check or replaced by a newer version since the run began: not ours to send.
        Log("Resend: stored check " + item->m_strKeys[kPrscKey] + " is no longer stored; skipped",
            core::LOG_DEBUG);
        m_sendItemList.RemoveAt(entry);
        continue;
      case StoredCheck::HeldBack:
        // It may be withdrawn: it waits for the notes to be applied or read.
        Log("Resend: stored check " + item->m_strKeys[kPrscKey] + " waits for the notes beside the store",
            core::LOG_DEBUG);
        m_sendItemList.RemoveAt(entry);
        continue;
      case StoredCheck::Unreadable:
        // The rest wait for a later run.
        m_posResend = CSendItemList::Position();
        break;
    }
  }
  EndRun();
}

bool UnsentResend::SendNextResend(net::CDurItem* item) {
  // From here until the service has answered it (or its bound has passed) the word is on its way, for
  // every program on the folder and every later start: a call about its prescription waits.
  item->m_onItsWay = core::PrescriptionLife(item->m_strKeys[kJuminNo], item->m_strKeys[kGrantNo])
                         .BeforeHanding(item->m_strKeys[kPrscKey], core::SocketMs(m_timeouts.Request()));
  if (!item->m_onItsWay)
    return false;
  m_pSending = item;
  m_durThread.Get()->PostThreadMessage(plat::WM_DUR_SENDREQUEST, reinterpret_cast<plat::WParam>(item),
                                       plat::CompletionToLParam(&UnsentResend::OnRetransmitReply));
  m_timers.SetTimer(TIMER_TIMEOUT_RETR, core::TimerMs(m_timeouts.Request()));
  return true;
}

void UnsentResend::OnRetransmitReply(plat::LParam item) {
  if (g_pUnsentResend)
    g_pUnsentResend->RetransmitReply(reinterpret_cast<net::CDurItem*>(item));
}

void UnsentResend::RetransmitReply(net::CDurItem* item) {
  auto* worker = static_cast<net::CDurThread*>(m_durThread.Get());
  if (!worker || !item || !m_durItemList.Find(item))
    return;
  m_pSending = nullptr;
  const int r = worker->GetResult();
  // The worker has posted its completion: its record is whole and it is idle until the next request.
  // A record says 성공 or 실패 first (the history window shows that as the result) and then the answer.
  core::SLogOne record = worker->StatusRecord();
  bool done = r == 0;
  if (r == 0)
    record.SetResult("성공/" + record.Result());
  if (r == 0 || r == core::rc::kServerFailure) {
    MarkSent(*item);
    if (r == core::rc::kServerFailure && item->m_reply.GetItemCount() > 0) {
      const core::CItemMsg* first = item->m_reply.Items().GetHead();
      if (first->GetRowCount() > 0 && first->GetRow(0).GetSize() == 2) {
        const core::CDataMsg& row = first->GetRow(0);
        const std::string text = plat::Cp949ToUtf8(row.GetAt(1));
        const int code = static_cast<int>(std::strtol(row.GetAt(0).c_str(), nullptr, 10));
        // A kept cancellation of a prescription the service does not hold is done: it holds nothing.
        done = item->m_strMsgCode == "N0500" && code == core::rc::kNotStoredAtServer;
        record.SetResult((done ? "성공/" : "실패/") + text);
        Log(text, done ? core::LOG_INFO : core::LOG_ERROR, code);
      }
    }
  }
  if (done)
    ++m_nResendOk;
  else
    ++m_nResendFail;
  core::g_logResend.AppendRecord(record);
  if (const auto entry = m_sendItemList.FindItem(item))
    m_sendItemList.RemoveAt(entry);

  if (r == core::rc::kServiceUnavailable)
    m_posResend = CSendItemList::Position();
  SendNextStored();
}

void UnsentResend::EndRun() {
  m_timers.KillTimer(TIMER_TIMEOUT_RETR);
  m_timers.KillTimer(TIMER_TIMEOUT_RETR_START);
  EndWorker();
  m_sendItemList.RemoveAll();
  m_posResend = CSendItemList::Position();
  m_durItemList.RemoveAll();
  const std::string summary =
      plat::FormatC("재전송 완료: 성공 = %d, 미완료 = %d", m_nResendOk, m_nResendFail);
  if (core::g_cfgDur->m_sendDur.ExitMsg)
    ui::ShowCommonMessage(plat::Utf8ToUtf16(summary));
}

int UnsentResend::MarkSent(const net::CDurItem& item) {
  // A word the service has taken is never sent again: when its rows cannot go now, they are noted to.
  if (core::PrescriptionLife::Sent(item.m_strKeys[kPrscKey]) != core::PrescriptionLife::Taken::Failed)
    return 0;
  Log("Resend: stored check " + item.m_strKeys[kPrscKey] + " was sent and is still stored", core::LOG_ERROR);
  return core::rc::kLocalDbError;
}

int UnsentResend::GetInfmCode(int count, int& quota) {
  try {
    core::CCommonDb db;
    db.OpenReference();
    db.setBusyTimeout(60000);
    sqlite3_stmt* stmt = nullptr;
    const char* sql = "SELECT INFM_CD FROM TBDUD230 WHERE EXM_KND_CD = ?;";
    int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_bind_text(stmt, 1, "99", -1, SQLITE_STATIC);
    double factor = 0.0;
    bool found = false;
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW) {
        found = true;
        factor = sqlite3_column_double(stmt, 0);  // NULL reads 0.0
        rc = SQLITE_OK;
      } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
      }
    }
    const std::string message = rc == SQLITE_OK ? std::string() : sqlite3_errmsg(db.handle());
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK)
      throw core::CppSQLite3Exception(rc, message);
    // Toward zero; a factor that would leave the int range (or is not a number) stops at its edge.
    const double product = std::trunc(factor * count);
    quota = !found || std::isnan(product) ? 0
            : product >= 2147483647.0     ? 2147483647
            : product <= -2147483648.0    ? -2147483647 - 1
                                          : static_cast<int>(product);
    return 0;
  } catch (const core::CppSQLite3Exception& e) {
    Log(e.errorMessage(), core::LOG_ERROR);
    return core::rc::kRefDbError;
  }
}

int UnsentResend::ResendQuota(int unsentAtStart) {
  m_nUnsentAtStart = unsentAtStart;
  GetInfmCode(unsentAtStart, m_nResendQuota);
  return m_nResendQuota;
}

void UnsentResend::OnDurReply() {
  if (!m_durThread.IsSet())
    return;
  m_timers.KillTimer(TIMER_TIMEOUT_RETR);
  m_timers.SetTimer(TIMER_TIMEOUT_RETR, core::TimerMs(m_timeouts.Request()));
}

void UnsentResend::OnTimer(unsigned id) {
  switch (id) {
    case TIMER_TIMEOUT_RETR:
      if (m_durThread.IsSet()) {
        // An answer taken just before the time-out waits in the queue: it decides, so a check whose
        // success arrived is never kept for sending again.
        auto* worker = static_cast<net::CDurThread*>(m_durThread.Get());
        if (m_pSending != nullptr && !worker->AbandonUnlessCompleted(m_pSending))
          break;
        core::SLogOne record = m_runRecord;
        record.SetResult("Retransmit Timeout");
        core::g_logResend.AppendRecord(record);
        // The run ends here; its requests stay until the next rebuild.
        m_timers.KillTimer(TIMER_TIMEOUT_RETR_START);
        EndWorker();
      }
      break;
    case TIMER_TIMEOUT_RETR_START:
      if (m_durThread.IsSet()) {
        m_timers.KillTimer(TIMER_TIMEOUT_RETR);
        EndWorker();
      }
      break;
    case TIMER_PERIOD_RETR:
      OnScheduledResend();
      break;
    default:
      break;
  }
}

void UnsentResend::OnScheduledResend() {
  Log("Timer : TIMER_PERIOD_RETR", core::LOG_INFO);
  const unsigned period = PeriodMs(core::g_cfgDur->m_sendDur.RetryCycle);
  core::CDurDb db(StoreWaitMs());
  const std::optional<int> counted = db.Open() ? core::CountUnsentChecks(db) : std::nullopt;
  db.Close();
  if (!counted) {
    // The store may be read at the next period; the stored checks are not given up.
    if (period != 0)
      m_timers.SetTimer(TIMER_PERIOD_RETR, period);
    return;
  }
  const int n = *counted;
  Log(plat::FormatC("nCnt=%d", n), core::LOG_INFO);
  int quota = m_nResendQuota;
  if (GetInfmCode(m_nUnsentAtStart, quota) == 0 && quota != m_nResendQuota)
    m_nResendQuota = quota;
  const int sent = m_nUnsentAtStart - n;
  const int k = n < 10 ? n : m_nResendQuota - sent;
  if (k <= 0)
    return;
  if (LoggedInOrBroker())
    StartRetransmit("스케줄러");
  else
    Log("스케줄러-미전송-인증서가 로그인된 상태가 아닙니다.", core::LOG_INFO);
  if (period != 0)
    m_timers.SetTimer(TIMER_PERIOD_RETR, period);
}

}  // namespace shell
