/*
 * Sends the configuration report and runs the keep-alive check from the frame's timers. The report
 * is one blocking request, allowed only when the background slot is free, an institution code is
 * set and the login is fresh or a broker is used. A keep-alive check puts a worker in the slot,
 * connects, posts the send and arms a time-out. A reply restarts that time-out. The completion or
 * the time-out sets the tray icon, quits the worker and arms the next period.
 */
#include "shell/background/ReportAndAliveCheck.h"

#include <memory>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/records/EnvInfo.h"
#include "core/settings/DurCfg.h"
#include "core/settings/ServiceEndpoint.h"
#include "core/settings/ServiceTimeouts.h"
#include "net/certificates/CertAccess.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/transport/AliveThread.h"
#include "net/transport/DurItem.h"
#include "platform/text/Text.h"
#include "shell/frame/MainFrame.h"

namespace shell {

namespace {

void Log(const std::string& message, int level, int code = 0) {
  core::g_durLogger.Log(message, nullptr, level, code);
}

// Only ASCII digits count, so "1234567A" or a 9-character code fails.
bool IsEightDigits(const std::string& text) {
  if (text.size() != 8)
    return false;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
  }
  return true;
}

}  // namespace

ReportAndAliveCheck::ReportAndAliveCheck(plat::TimerSet& timers, WorkerSlot& aliveThread,
                                         const WorkerSlot& durThread, plat::Clock& clock,
                                         std::function<void(unsigned icon)> setTrayIcon)
    : m_timers(timers),
      m_aliveThread(aliveThread),
      m_durThread(durThread),
      m_clock(clock),
      m_setTrayIcon(std::move(setTrayIcon)) {}

void ReportAndAliveCheck::SetIcon(unsigned icon) {
  if (m_setTrayIcon)
    m_setTrayIcon(icon);
}

// Logged in (or the broker), and the login younger than [Option] Cert_Time minutes (or the broker):
// the tick difference is unsigned, so a clock that went back never makes an old login look fresh.
bool ReportAndAliveCheck::LoginIsFresh() const {
  const auto cfg = core::g_cfgDur.Get();
  const net::CertAccess* cert = net::GetCertAccess();
  const bool broker = cfg->m_bBroker;
  if (!((cert && cert->IsSigned()) || broker))
    return false;
  if (broker)
    return true;
  const uint64_t loginTick = cert->LastLoginTick();
  // The limit is computed in 64 bits: a Cert_Time of 30 gives 1800000 ms. A limit of zero or
  // below, or a login tick of 0, is never fresh.
  const long long limit = static_cast<long long>(cfg->m_nCertTime) * 60000LL;
  return loginTick != 0 && limit > 0 && m_clock.TickCount() - loginTick <= static_cast<uint64_t>(limit);
}

int ReportAndAliveCheck::TransmitDurCfgIni() {
  Log("***** TransmitDurCfgIni() - start", core::LOG_DEBUG);
  // A worker in the background slot makes the report give way before anything else is checked.
  if (m_durThread.IsSet())
    return core::rc::kSendRunning;
  if (core::g_strAdminCodeA.Get().empty())
    return core::rc::kBadAdminCode;
  if (!LoginIsFresh())
    return core::rc::kNotLoggedIn;
  const auto cfg = core::g_cfgDur.Get();
  core::C환경정보 info;
  info.FillFromSettings(*cfg);
  // The report goes only when the institution field is eight digits; otherwise kBadAdminCode
  // passes through SetLastErrorMsg and is logged.
  if (IsEightDigits(info.Field(1))) {
    auto item = std::make_unique<net::CDurItem>();
    item->m_bCrypt = !cfg->m_bBroker;
    item->m_strMsgCode = "N1700";
    item->m_request.AddItem(info.MakeItemMsg());
    const int r = item->Send(core::ServiceEndpointOf(*cfg));  // the answer's content is not looked at
    return r != 0 ? net::SetLastErrorMsg(r) : 0;
  }
  const int r = net::SetLastErrorMsg(core::rc::kBadAdminCode);
  Log(plat::FormatC("***** TransmitDurCfgIni() : %d", r), core::LOG_DEBUG);
  return r;
}

int ReportAndAliveCheck::StartAliveCheck() {
  if (m_aliveThread.IsSet())
    return 0;
  auto created = std::make_unique<plat::Worker<net::CAliveThread>>();
  net::CAliveThread* worker = created.get();
  // The worker enters the slot before Prepare, so every failure after this point leaves through
  // Quit.
  m_aliveThread.Set(std::move(created));
  const core::ServiceEndpoint endpoint = core::CurrentServiceEndpoint();
  int error = worker->Prepare(endpoint);
  if (error == 0) {
    if (!worker->Resume()) {
      m_aliveThread.Quit();
      return core::rc::kUnknownFailure;
    }
    m_aliveTimeouts = endpoint.timeouts;
    // The endpoint's time-outs are kept so that OnAliveReply restarts the answer time-out with the
    // same value.
    if (worker->Connect("스케줄러", core::SocketMs(m_aliveTimeouts.connect)) == 0) {
      worker->PostThreadMessage(plat::WM_ALIVE_SEND);
      m_timers.SetTimer(TIMER_TIMEOUT_ALIVECHK, core::TimerMs(m_aliveTimeouts.answer));
      return 0;
    }
    Log("Retransmit - 연결이 불량/끊김", core::LOG_INFO);
    SetIcon(kIconDisconnected);
    // Only a failed connect changes the icon here. A Prepare error returns without touching it.
    error = core::rc::kConnectFailed;
  }
  m_aliveThread.Quit();
  return error;
}

void ReportAndAliveCheck::OnAliveReply() {
  if (!m_aliveThread.IsSet())
    return;
  // The answer has begun; its completion gets a time-out of its own, so a check whose completion never
  // comes still ends and the next one runs.
  m_timers.KillTimer(TIMER_TIMEOUT_ALIVECHK);
  m_timers.SetTimer(TIMER_TIMEOUT_ALIVECHK, core::TimerMs(m_aliveTimeouts.answer));
}

void ReportAndAliveCheck::AliveCheckComplete() {
  auto* worker = static_cast<net::CAliveThread*>(m_aliveThread.Get());
  if (!worker)
    return;
  const int r = worker->GetResult();
  if (r == 0) {
    SetIcon(kIconConnected);
    Log("AliveCheckComplete - 연결이 정상", core::LOG_DEBUG);
  } else {
    Log("AliveCheckComplete - 연결이 불량/끊김", core::LOG_DEBUG);
    // kAliveRefused shows the refused icon; any other nonzero result shows the disconnected one.
    SetIcon(r == core::rc::kAliveRefused ? kIconRefused : kIconDisconnected);
  }
  m_aliveThread.Quit();
  m_timers.KillTimer(TIMER_TIMEOUT_ALIVECHK);
  m_timers.SetTimer(TIMER_PERIOD_ALIVECHK, kAliveMs);
}

void ReportAndAliveCheck::OnTimer(unsigned id) {
  switch (id) {
    case TIMER_PERIOD_DURCFG:
      // The flag allows at most one retry: the first failure re-arms the timer with
      // kReportRetryMs, while a later failure or a success arms nothing.
      if (TransmitDurCfgIni() != 0 && !m_bDurCfgRetried) {
        m_bDurCfgRetried = true;
        m_timers.SetTimer(TIMER_PERIOD_DURCFG, kReportRetryMs);
      }
      break;
    case TIMER_PERIOD_ALIVECHK: {
      // A check that is still going when the next is due keeps the period running.
      const bool running = m_aliveThread.IsSet();
      const int r = StartAliveCheck();
      Log(plat::FormatC("ALive Check Result : %d", r), core::LOG_DEBUG);
      // A check that started normally arms the next period through its completion or time-out. A
      // failed start, such as 12001, is re-armed for two hours here.
      if (r != 0 || running)
        m_timers.SetTimer(TIMER_PERIOD_ALIVECHK, kAliveMs);
      break;
    }
    case TIMER_TIMEOUT_ALIVECHK:
      // A time-out arriving after the check has already completed finds the slot empty and does
      // nothing.
      if (!m_aliveThread.IsSet())
        break;
      Log("******OnTimer::TIMER_TIMEOUT_ALIVECHK - 연결이 불량", core::LOG_INFO);
      SetIcon(kIconRefused);
      m_aliveThread.Quit();
      m_timers.SetTimer(TIMER_PERIOD_ALIVECHK, kAliveMs);
      break;
    default:
      break;
  }
}

}  // namespace shell
