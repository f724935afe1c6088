#include "net/notices/TransmitAlimi.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "core/settings/ServiceEndpoint.h"
#include "net/certificates/CertManager.h"
#include "net/notices/AlimiHist.h"
#include "net/notices/AlimiNotice.h"
#include "net/transport/DurItem.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"

using core::g_durLogger;
using core::LOG_DEBUG;
using core::LOG_ERROR;
using core::LOG_INFO;

namespace net {

namespace {

constexpr size_t kSchedBuffer = 64;  // UTF-16 units a Sched.ini read keeps, with its terminator
constexpr size_t kMaxTitle = 50;
constexpr size_t kMaxContent = 2000;
constexpr int kNoticeColumns = 6;

// Whether the certificate login may carry a protected request without a new login: logged in, with
// a login time, and [Option] Cert_Time minutes not yet passed. The reasons are traced.
bool CertLoginIsValid() {
  const CCertManager* cert = g_pCert;
  const bool isSigned = cert && cert->IsSigned();
  const bool loginDue = !cert || cert->CheckCertDlgRunTime();
  if (!isSigned)
    g_durLogger.Log("(g_pCert->IsSigned() == false) && g_cfgDur.IsCrypt()", nullptr, LOG_DEBUG);
  if (loginDue)
    g_durLogger.Log("(g_pCert->CheckCertDlgRunTime() == true) && g_cfgDur.IsCrypt()", nullptr, LOG_DEBUG);
  if (isSigned && !loginDue)
    return true;
  g_durLogger.Log("인증서가 취소되었습니다. - TransmitAlimi()", nullptr, LOG_DEBUG);
  return false;
}

// Reads the reply into `notice`: every row of a single table in turn, so the last row counts. False
// when the table has fewer than six columns (logged): the fetch then ends.
bool ReadNotice(core::CPacket& reply, AlimiNotice& notice) {
  if (reply.GetItemCount() != 1)
    return true;  // more than one table: the notice stays empty
  const core::CItemMsg& table = *reply.Items().GetHead();
  for (int r = 0; r < table.GetRowCount(); ++r) {
    const core::CDataMsg& row = table.GetRow(r);
    if (table.GetColumnCount() < kNoticeColumns) {
      g_durLogger.Log("TransmitAlimi 수신 전문 컬럼이 부족합니다.", nullptr, LOG_INFO);
      g_durLogger.Log(
          plat::FormatC("TransmitAlimi(N1300 model test) : 수신후 (%s)(%s)",
                        plat::Cp949ToUtf8(row.GetAt(0)).c_str(), plat::Cp949ToUtf8(row.GetAt(1)).c_str()),
          nullptr, LOG_ERROR);
      return false;
    }
    notice.m_strAdminCode = plat::Cp949ToUtf16(row.GetAt(0));
    notice.m_strMsgNo = plat::Cp949ToUtf16(row.GetAt(1));
    notice.m_strUserType = plat::Cp949ToUtf16(row.GetAt(2));
    notice.m_strRegDate = plat::Cp949ToUtf16(row.GetAt(3));
    notice.m_strTitle = plat::Cp949ToUtf16(row.GetAt(4));
    notice.m_strContent = plat::Cp949ToUtf16(row.GetAt(5));
    g_durLogger.Log(plat::FormatC("TransmitAlimi(N1300 model test) : 수신후 (%s)(%s)",
                                  plat::Utf16ToUtf8(notice.m_strMsgNo).c_str(),
                                  plat::Utf16ToUtf8(notice.m_strUserType).c_str()),
                    nullptr, LOG_INFO);
  }
  return true;
}

// A message number: one or more ASCII digits.
bool IsMsgNo(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number of the last notice shown: Sched.ini's, or the session's when that is greater (a number
// Sched.ini could not record). A stored number that is not one (written by an earlier version, or by
// hand) counts as none, so that it cannot hold back every notice; it is logged.
std::string LastShownMsgNo(const std::string& stored, const std::string& session) {
  std::string last = stored;
  if (!last.empty() && !IsMsgNo(last)) {
    g_durLogger.Log(
        plat::FormatC("Sched.ini [Alimi] LastMsgNo(%s)는 알리미 메시지번호가 아니어서 무시합니다.",
                      plat::Cp949ToUtf8(last).c_str()),
        nullptr, LOG_ERROR);
    last.clear();
  }
  return session.compare(last) > 0 ? session : last;
}

// The acceptance rules, in order; the first that fails is logged and refuses the notice.
// `lastMsgNo` and `userType` are the Sched.ini values as read, before any default.
bool AcceptNotice(const AlimiNotice& notice, const std::string& adminCode, const std::string& lastMsgNo,
                  const std::u16string& userType, const plat::Clock& clock) {
  auto refuse = [](const std::string& text) {
    g_durLogger.Log(text, nullptr, LOG_ERROR);
    return false;
  };
  if (notice.m_strAdminCode.empty())
    return refuse("수신받은 알리미 AdminCode empty");
  const std::string receivedCode = plat::Utf16ToCp949(notice.m_strAdminCode);
  if (receivedCode != adminCode) {
    return refuse(plat::FormatC(
        "수신받은 알리미 AdminCode가 불일치합니다. Registered AdminCode(%s) Received Admincode(%s)",
        plat::Cp949ToUtf8(adminCode).c_str(), plat::Utf16ToUtf8(notice.m_strAdminCode).c_str()));
  }
  // Message numbers are digits, ordered as text, byte by byte: a number of other characters ("zzz")
  // would stand above every later one, and one with a line break could never be recorded.
  const std::string msgNo = plat::Utf16ToCp949(notice.m_strMsgNo);
  if (!IsMsgNo(msgNo)) {
    return refuse(plat::FormatC("수신받은 알리미 메시지번호가 숫자가 아닙니다. 수신.LastMsgNum(%s)",
                                plat::Utf16ToUtf8(notice.m_strMsgNo).c_str()));
  }
  const int order = msgNo.compare(lastMsgNo);
  if (order < 0) {
    return refuse(
        plat::FormatC("수신받은 알리미 메시지번호 정합성 Error. ini.LastMsgNum(%s), 수신.LastMsgNum(%s)",
                      plat::Cp949ToUtf8(lastMsgNo).c_str(), plat::Utf16ToUtf8(notice.m_strMsgNo).c_str()));
  }
  if (order == 0) {
    return refuse(
        plat::FormatC("수신받은 알리미 메시지번호 정합성 Error. 동일한 메세지번호 , ini.LastMsgNum(%s), "
                      "수신.LastMsgNum(%s)",
                      plat::Cp949ToUtf8(lastMsgNo).c_str(), plat::Utf16ToUtf8(notice.m_strMsgNo).c_str()));
  }
  if (notice.m_strUserType.substr(0, 1) != userType) {
    return refuse(
        plat::FormatC("수신받은 알리미 사용자등급이 불일치합니다. 동일한 등급의 메시지인 경우만 출력합니다. "
                      "ini(%s) 수신(%s)",
                      plat::Utf16ToUtf8(userType).c_str(), plat::Utf16ToUtf8(notice.m_strUserType).c_str()));
  }
  if (IsNoticeDateValid(notice.m_strRegDate, clock) != 0)
    return refuse("수신받은 등록일자가 현재 일자보다 유효기간(6개월)이 만료하였습니다.");
  if (notice.m_strTitle.size() > kMaxTitle)
    return refuse("수신받은 제목의 크기가 길이를 초과하였습니다.");
  if (notice.m_strContent.size() > kMaxContent)
    return refuse("수신받은 메세지 내용의 크기가 길이를 초과하였습니다.");
  return true;
}

void ShowNotice(NoticeNotifier& notifier, const AlimiNotice& notice, int stayMinutes) {
  notifier.Hide();
  notifier.SetStayTime(static_cast<uint32_t>(stayMinutes > 0 ? stayMinutes : 0) * 60000u);
  const std::u16string text = NoticeText(notice.m_strTitle, notice.m_strContent);
  std::u16string url;
  ExtractUrl(text, url);
  notifier.SetLink(url);
  notifier.Show(text);
}

}  // namespace

int TransmitAlimi(NoticeOwner& owner, const plat::Clock& clock) {
  if (owner.HasBackgroundSendThread())
    return core::rc::kSendRunning;
  const auto cfg = core::g_cfgDur.Get();
  const std::string adminCode = core::g_strAdminCodeA.Get();
  if (adminCode.empty()) {
    if (cfg->m_alimi.ExitMsg)
      owner.ShowMessage(u"요양기관코드 설정이 안되었습니다.");
    return core::rc::kBadAdminCode;
  }
  if (cfg->IsCrypt() && !CertLoginIsValid())
    return core::rc::kNotLoggedIn;

  const std::u16string lastMsgNoText =
      core::ReadProfileText(cfg->m_strSchedIniPath, "Alimi", "LastMsgNo", "", kSchedBuffer);
  const std::u16string userType =
      core::ReadProfileText(cfg->m_strSchedIniPath, "Alimi", "UserType", "", kSchedBuffer);
  const std::string lastMsgNo = LastShownMsgNo(plat::Utf16ToCp949(lastMsgNoText), owner.SessionLastMsgNo());
  AlimiRequest request;
  request.m_strAdminCode = adminCode;
  request.m_strLastMsgNo = lastMsgNo.empty() ? "00000000000" : lastMsgNo;
  request.m_strUserType = userType.empty() ? "U" : plat::Utf16ToCp949(userType);

  AlimiNotice notice;
  {
    CDurItem item;
    item.m_bCrypt = cfg->IsCrypt();
    item.m_strMsgCode = "N1300";
    item.m_request.AddItem(BuildAlimiRequestItem(request));
    item.Send(core::ServiceEndpointOf(*cfg));  // a failed exchange leaves the reply empty
    if (item.m_reply.GetItemCount() == 0)
      return 0;
    if (!ReadNotice(item.m_reply, notice))
      return 0;
  }
  g_durLogger.Log(
      plat::FormatC("TransmitAlimi : SendSync 후 (%s)", plat::Utf16ToUtf8(cfg->m_alimi.LastMsgNo).c_str()),
      nullptr, LOG_INFO);
  if (!AcceptNotice(notice, adminCode, lastMsgNo, userType, clock))
    return 0;

  // The notice counts as shown only once the archive holds it, so a failed archive loses nothing:
  // the next fetch asks for it again.
  const CAlimiData record(notice.m_strAdminCode, notice.m_strMsgNo, notice.m_strUserType, notice.m_strRegDate,
                          notice.m_strTitle, notice.m_strContent);
  const int archived = AppendAlimiHist(AlimiHistPath(), record, owner.AlimiList());
  if (archived != 0)
    return archived;
  // Shown once a session, also when Sched.ini cannot record it (the user may not write the file): then
  // the next start shows it again.
  owner.SessionLastMsgNo() = plat::Utf16ToCp949(notice.m_strMsgNo);
  if (!plat::WriteProfileString(plat::Utf16ToUtf8(cfg->m_strSchedIniPath), "Alimi", "LastMsgNo",
                                plat::Utf16ToUtf8(notice.m_strMsgNo))) {
    g_durLogger.Log(
        plat::FormatC("알리미 메시지번호를 Sched.ini에 기록할 수 없습니다. 수신.LastMsgNum(%s) : %s",
                      plat::Utf16ToUtf8(notice.m_strMsgNo).c_str(),
                      plat::Utf16ToUtf8(cfg->m_strSchedIniPath).c_str()),
        nullptr, LOG_ERROR);
  }

  ShowNotice(owner.Notifier(), notice, cfg->m_alimi.AlimiWinTimeout);
  return 0;
}

}  // namespace net
