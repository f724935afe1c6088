#pragma once
// The recently used reasons (DUR_AC) as a window's reason edit uses them while the user works in it:
// the suggestions for the text typed so far, and the typed texts the window applies, remembered.
//
// The window runs on the user-interface thread, which also answers every billing program: a store
// that another program holds (a backup, a database browser) is waited for at most a call's wait
// (CDurDb::CallWaitMs), never the connection's minute. Once it did not answer within that, the book
// asks it again without waiting until a text can be stored again, so that typing never waits on it:
// meanwhile no suggestions are offered and the texts to remember are kept, and stored at the next
// chance (the next text applied, the next search that reads the store, the window's end). The window
// tells the user once (TakeUnansweredNotice). Texts are never logged.
//
// User-interface thread only; one book per window.
#include <string>
#include <string_view>
#include <vector>

#include "core/reasons/ReasonStores.h"
#include "platform/time/Clock.h"

namespace core {

// What a window tells the user, once, when the store did not answer (two lines: the message dialog's
// room).
inline constexpr char16_t kRecentReasonsUnansweredNotice[] =
    u"다른 프로그램이 tarvenix.db를 쓰고 있어 최근 사유를 읽거나 저장할 수 없습니다.\n"
    u"입력한 사유는 그대로 쓰이며, 최근 사유에는 나중에 저장됩니다.";

class RecentReasonBook {
 public:
  // `touch`: a text stored already gets the time of now (the result windows), or keeps its time (the
  // reason library).
  RecentReasonBook(std::string path, bool touch, const plat::Clock& clock = plat::SystemClock());
  // Stores what is still kept, once more, without waiting for a store that did not answer.
  ~RecentReasonBook();
  RecentReasonBook(const RecentReasonBook&) = delete;
  RecentReasonBook& operator=(const RecentReasonBook&) = delete;

  // Appends to `texts` the stored texts that begin with `prefix` (FindRecentReasons); a missing table
  // is made. False, with nothing appended, when the store did not answer.
  bool Find(std::u16string_view prefix, std::vector<std::u16string>& texts);
  // Remembers a text as SaveRecentReason does. kReasonNotOpened: the store did not answer, the text
  // is kept and stored at the next chance.
  SaveReasonResult Remember(std::u16string_view text);
  // True the first time the store did not answer, and never again: the window tells the user then.
  bool TakeUnansweredNotice();

  // Whether the store did not answer and has not taken a text since.
  bool Unanswered() const { return m_bUnanswered; }
  const std::vector<std::u16string>& Kept() const { return m_kept; }

 private:
  // The wait of the book's next access: the call's, or none once the store did not answer.
  int WaitMs() const;
  void NoAnswer();
  // Stores the kept texts; false when the store did not take them.
  bool StoreKept();

  std::string m_path;
  bool m_bTouch;
  const plat::Clock& m_clock;
  bool m_bUnanswered = false;
  bool m_bNoticeDue = false;
  bool m_bNoticeGiven = false;
  std::vector<std::u16string> m_kept;
};

}  // namespace core
