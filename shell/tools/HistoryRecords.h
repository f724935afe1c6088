#pragma once
// What the sync and transmission history window makes of its records and choices, without widgets:
// the eight columns of a record, the period rule, the three-month step back, the component keys and
// indexes, and the word that tells a newly installed version.
#include <string>

#include "core/logs/LogFile.h"

namespace shell {

struct HistoryColumns {
  std::u16string date, start, end, reason, key, result, version, detail;
};

HistoryColumns RecordColumns(const core::SLogOne& record);

struct Ymd {
  int year = 0, month = 0, day = 0;
  int Key() const { return year * 10000 + month * 100 + day; }
};

// The record's start date lies between `from` and `to`, both included.
bool InPeriod(const core::SLogOne& record, const Ymd& from, const Ymd& to);

// Days of the three calendar months before `toMonth` (1-12), February always 28.
int ThreeMonthsBackDays(int toMonth);

// "DURMASTERDB" 0, "TARVENIX" 1, "HELP" 2, "CERT" 3, "ORBALITH" 4, "MEDIDB" 5, "KSIGN" 7, else 8.
int ComponentIndexOfKey(const std::u16string& key);

// True when the text holds "최신" and not "동일".
bool IsNewVersionText(const std::u16string& text);

}  // namespace shell
