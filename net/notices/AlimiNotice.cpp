/*
 * Builds the one-row table of the notice request and applies the date and link rules to a received
 * notice. IsNoticeDateValid reads the date's parts leniently and checks their ranges. It then
 * writes both the received date and the limit as zero-padded yyyymmdd texts, so a plain text
 * comparison orders them.
 */
#include "net/notices/AlimiNotice.h"

#include <chrono>

#include "core/text/StringArray.h"
#include "platform/text/Text.h"

namespace net {

namespace {

// How far back a registration date may lie: 15552000 seconds.
constexpr std::chrono::days kNoticeLifetime{180};

// The text read as a decimal number the way atoi reads it: an optional sign and the leading digits
// (0 when there are none).
int LeadingNumber(std::u16string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
    negative = text[i++] == u'-';
  int value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = value * 10 + (text[i] - u'0');
  return negative ? -value : value;
}

// Past the end, the part is empty rather than throwing. A six-character date therefore gives an
// empty day, which reads 0 and is refused.
std::u16string_view Part(std::u16string_view text, size_t pos, size_t count) {
  return pos < text.size() ? text.substr(pos, count) : std::u16string_view();
}

bool IsUrlEnd(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

}  // namespace

std::unique_ptr<core::CItemMsg> BuildAlimiRequestItem(const AlimiRequest& request) {
  core::CStringArrayA row;
  row.Add(request.m_strAdminCode);
  row.Add(request.m_strLastMsgNo);
  row.Add(request.m_strUserType);
  auto item = std::make_unique<core::CItemMsg>();
  item->AddRow(row);
  return item;
}

int IsNoticeDateValid(std::u16string_view date, const plat::Clock& clock) {
  const int year = LeadingNumber(Part(date, 0, 4));
  const int month = LeadingNumber(Part(date, 4, 2));
  const int day = LeadingNumber(Part(date, 6, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31)
    return -1;

  const plat::LocalTime now = clock.Now();
  const std::chrono::year_month_day today{std::chrono::year{now.year},
                                          std::chrono::month{static_cast<unsigned>(now.month)},
                                          std::chrono::day{static_cast<unsigned>(now.day)}};
  // Today 20240701 gives a limit of 20240103, 180 days earlier. A notice dated 20240103 is
  // refused, while one dated 20240104 is accepted.
  const std::chrono::year_month_day limit{std::chrono::sys_days{today} - kNoticeLifetime};
  const std::string limitText =
      plat::FormatC("%04d%02d%02d", static_cast<int>(limit.year()), static_cast<unsigned>(limit.month()),
                    static_cast<unsigned>(limit.day()));
  const std::string received = plat::FormatC("%04d%02d%02d", year, month, day);
  // Both texts are eight digits of equal width, so text order is date order.
  return received > limitText ? 0 : -1;
}

std::u16string NoticeText(std::u16string_view title, std::u16string_view content) {
  std::u16string text(title);
  text += u"\r\n\r\n";
  text += content;
  text += u' ';
  return text;
}

int ExtractUrl(std::u16string_view text, std::u16string& url) {
  url.clear();
  const size_t http = text.find(u"http:");
  const size_t https = text.find(u"https:");
  // npos is the largest value, so this takes whichever prefix occurs first. "http:" never matches
  // inside "https:", because the 's' stands before the colon.
  const size_t start = http < https ? http : https;
  if (start == std::u16string_view::npos)
    return -1;
  size_t end = start;
  // With no blank, tab, CR or LF before the end, the address runs to the end of the text.
  while (end < text.size() && !IsUrlEnd(text[end]))
    ++end;
  url = text.substr(start, end - start);
  return 0;
}

}  // namespace net
