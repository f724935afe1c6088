/*
 * Turns a history record into its eight display columns, tests a record's start date against a
 * period, counts the days of the three months before a month, maps component keys to indexes and
 * recognises a newly installed version in a result text. Every function only reads its input and
 * returns a new value.
 */
#include "shell/tools/HistoryRecords.h"

#include <string_view>

#include "platform/text/Text.h"

namespace shell {

namespace {

// Pads to at least two digits, so 7 becomes "07".
std::u16string Two(int value) {
  return plat::Utf8ToUtf16(plat::FormatC("%02d", value));
}

// The record's time arrays hold the date at indexes 0-2 and the time of day at indexes 3-5, which
// is what this reads.
std::u16string Clock(const int16_t* t) {
  return Two(t[3]) + u":" + Two(t[4]) + u":" + Two(t[5]);
}

}  // namespace

HistoryColumns RecordColumns(const core::SLogOne& record) {
  HistoryColumns c;
  c.date =
      plat::Utf8ToUtf16(plat::FormatC("%04d/%02d/%02d", record.start[0], record.start[1], record.start[2]));
  c.start = Clock(record.start);
  c.end = Clock(record.end);
  c.reason = plat::Utf8ToUtf16(record.Label());
  const std::u16string text2 = plat::Utf8ToUtf16(record.Result());
  const std::u16string text3 = plat::Utf8ToUtf16(record.Detail());
  // A non-empty detail text marks a sync record. The result text is split at its first '/' into
  // result and detail, or all goes to detail with result "실패" when there is no slash. The detail
  // text is split at its first ':' into key and version, which stay empty when there is no colon.
  // For example "A/B" with "MEDIDB:X" gives result "A", detail "B", key "MEDIDB", version "X".
  if (!text3.empty()) {
    const size_t slash = text2.find(u'/');
    if (slash == std::u16string::npos) {
      c.result = u"실패";
      c.detail = text2;
    } else {
      c.result = text2.substr(0, slash);
      c.detail = text2.substr(slash + 1);
    }
    const size_t colon = text3.find(u':');
    if (colon != std::u16string::npos) {
      c.key = text3.substr(0, colon);
      c.version = text3.substr(colon + 1);
    }
    return c;
  }
  // A resend's record says its outcome first ("성공/처리 완료", "실패/<the service's text>"), and the
  // service's text is shown whole, whatever it holds ("처방전 오류: 투약일수(3)가 올바르지 않습니다").
  static constexpr std::u16string_view kOutcomes[] = {u"성공/", u"실패/"};
  // Checked before the colon split below, so a service text that holds ':' keeps everything after
  // the prefix.
  for (const std::u16string_view outcome : kOutcomes) {
    if (text2.starts_with(outcome)) {
      c.result = std::u16string(outcome.substr(0, outcome.size() - 1));
      c.detail = text2.substr(outcome.size());
      return c;
    }
  }
  // Only the text before the first ':' is used; whatever follows the colon is not shown.
  const size_t colon = text2.find(u':');
  if (colon == std::u16string::npos) {
    // Records of older versions hold only the worker's text, whose success texts are known.
    c.result = text2 == u"처리 완료" || text2 == u"처리 성공" ? u"성공" : u"실패";
    c.detail = text2;
    return c;
  }
  const std::u16string part = text2.substr(0, colon);
  const size_t slash = part.find(u'/');
  if (slash != std::u16string::npos) {
    c.result = part.substr(0, slash);
    c.detail = part.substr(slash + 1);
  } else {
    // Without a slash, only the exact text "Sync COMPLETED" counts as "완료".
    c.result = part == u"Sync COMPLETED" ? u"완료" : u"실패";
    c.detail = part;
  }
  return c;
}

bool InPeriod(const core::SLogOne& record, const Ymd& from, const Ymd& to) {
  const Ymd start{record.start[0], record.start[1], record.start[2]};
  // Key packs a date into one number, year*10000 + month*100 + day, so month 3 day 5 compares as
  // ...0305 and the test is a plain numeric range check.
  return start.Key() >= from.Key() && start.Key() <= to.Key();
}

int ThreeMonthsBackDays(int toMonth) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int days = 0;
  for (int back = 1; back <= 3; ++back) {
    // The +12 and second modulo keep the index in 0-11 when the first remainder is negative. For
    // toMonth 1 the months are 11, 10 and 9 (December, November, October): 31 + 30 + 31 = 92.
    const int month = ((toMonth - 1 - back) % 12 + 12) % 12;
    days += kDays[month];
  }
  return days;
}

int ComponentIndexOfKey(const std::u16string& key) {
  static const char16_t* kKeys[] = {u"DURMASTERDB", u"TARVENIX", u"HELP", u"CERT", u"ORBALITH", u"MEDIDB"};
  // The position in this list is the index, so index 6 is never returned.
  for (int i = 0; i < 6; ++i)
    if (key == kKeys[i])
      return i;
  return key == u"KSIGN" ? 7 : 8;
}

bool IsNewVersionText(const std::u16string& text) {
  return text.find(u"최신") != std::u16string::npos && text.find(u"동일") == std::u16string::npos;
}

}  // namespace shell
