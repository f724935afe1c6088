#include "core/reasons/RecentReasonBook.h"

#include <algorithm>
#include <utility>

#include "core/reasons/ReasonTables.h"
#include "core/store/DurDb.h"

namespace core {

RecentReasonBook::RecentReasonBook(std::string path, bool touch, const plat::Clock& clock)
    : m_path(std::move(path)), m_bTouch(touch), m_clock(clock) {}

RecentReasonBook::~RecentReasonBook() {
  StoreKept();
}

int RecentReasonBook::WaitMs() const {
  return m_bUnanswered ? 0 : CDurDb::CallWaitMs();
}

void RecentReasonBook::NoAnswer() {
  m_bUnanswered = true;
  if (!m_bNoticeGiven)
    m_bNoticeDue = true;
}

bool RecentReasonBook::TakeUnansweredNotice() {
  if (!m_bNoticeDue)
    return false;
  m_bNoticeDue = false;
  m_bNoticeGiven = true;
  return true;
}

bool RecentReasonBook::Find(std::u16string_view prefix, std::vector<std::u16string>& texts) {
  std::vector<std::u16string> found;
  int status = 0;
  {
    const CDurDb::CallWaitScope wait(WaitMs());
    status = FindRecentReasons(prefix, found, m_path);
    if (status == 2)
      CreateRecentReasonTable(m_path);
  }
  if (status == 1) {
    NoAnswer();
    return false;
  }
  texts.insert(texts.end(), found.begin(), found.end());
  // The store reads again: what it did not take may go in now (or, while another program still holds
  // it for writing, stays kept without a wait).
  StoreKept();
  return true;
}

SaveReasonResult RecentReasonBook::Remember(std::u16string_view text) {
  if (text.empty())
    return kReasonEmpty;
  SaveReasonResult result = kReasonNotOpened;
  // The texts kept go first, in the order they were applied.
  if (StoreKept()) {
    const CDurDb::CallWaitScope wait(WaitMs());
    result = SaveRecentReason(text, m_path, m_bTouch, m_clock);
  }
  if (result != kReasonNotOpened) {
    m_bUnanswered = false;
    return result;
  }
  NoAnswer();
  // Applied again meanwhile, a text is stored once, as the newest.
  m_kept.erase(std::remove(m_kept.begin(), m_kept.end(), text), m_kept.end());
  m_kept.emplace_back(text);
  return result;
}

bool RecentReasonBook::StoreKept() {
  if (m_kept.empty())
    return true;
  const CDurDb::CallWaitScope wait(WaitMs());
  while (!m_kept.empty()) {
    if (SaveRecentReason(m_kept.front(), m_path, m_bTouch, m_clock) == kReasonNotOpened)
      return false;
    m_kept.erase(m_kept.begin());
  }
  m_bUnanswered = false;
  return true;
}

}  // namespace core
