#pragma once
// The notice request "N1300" and the notice it answers with, and the rules the notice fetch applies
// to a received notice: its registration date and the web address its text offers.
#include <memory>
#include <string>
#include <string_view>

#include "core/records/ItemMsg.h"
#include "platform/time/Clock.h"

namespace net {

// What the request asks for (wire text): the institution code, the number of the last notice shown
// here and the user type.
struct AlimiRequest {
  std::string m_strAdminCode;
  std::string m_strLastMsgNo;
  std::string m_strUserType;
};

// One received notice, in the reply's field order.
struct AlimiNotice {
  std::u16string m_strAdminCode;
  std::u16string m_strMsgNo;
  std::u16string m_strUserType;
  std::u16string m_strRegDate;  // yyyymmdd
  std::u16string m_strTitle;
  std::u16string m_strContent;
};

// One request table with one row of the three fields in order.
std::unique_ptr<core::CItemMsg> BuildAlimiRequestItem(const AlimiRequest& request);

// 0 when the registration date (eight digits: year, month, day) is a month 1-12 and a day 1-31 and
// lies less than 180 days before today's date of `clock`; -1 otherwise (a date exactly 180 days back
// has expired).
int IsNoticeDateValid(std::u16string_view date, const plat::Clock& clock);

// The text the notifier shows for a notice: the title, a blank line, the content and one blank.
std::u16string NoticeText(std::u16string_view title, std::u16string_view content);

// The web address a notice text offers: from its first "http:" or "https:" up to the next blank, tab,
// CR or LF. 0 with the address in `url`; -1 (url emptied) when the text holds none.
int ExtractUrl(std::u16string_view text, std::u16string& url);

}  // namespace net
