#pragma once
// What the notice fetch needs of the main frame: whether its background send thread is taken, its
// notice list, its slide-out notifier, the program's message box and the number of the last notice
// shown in the session. The main frame implements both
// interfaces; tests use fakes.
#include <cstdint>
#include <string>

#include "net/notices/AlimiData.h"

namespace net {

// The slide-out notifier window.
class NoticeNotifier {
 public:
  virtual ~NoticeNotifier() = default;
  // Stops its timers, moves it away and hides it.
  virtual void Hide() = 0;
  // How long the next notice stays out, in milliseconds.
  virtual void SetStayTime(uint32_t ms) = 0;
  // The address its link offers: an http or https address, or empty to hide the link.
  virtual void SetLink(const std::u16string& url) = 0;
  // Slides out with `text`, shown as plain text (never interpreted as markup); the part before the
  // first CR is the title.
  virtual void Show(const std::u16string& text) = 0;
};

class NoticeOwner {
 public:
  virtual ~NoticeOwner() = default;
  // True while the main frame's background send thread exists (a resend or a settings report runs
  // on it); the notice fetch then refuses with 12006.
  virtual bool HasBackgroundSendThread() const = 0;
  // The notices of the archive, as last read or written.
  virtual CAlimiList& AlimiList() = 0;
  virtual NoticeNotifier& Notifier() = 0;
  // The program's modal message box with one text; returns when the user has closed it.
  virtual void ShowMessage(const std::u16string& text) = 0;
  // The number of the newest notice shown in this session (empty: none yet), which the fetch counts as
  // shown also when Sched.ini could not record it.
  virtual std::string& SessionLastMsgNo() = 0;
};

}  // namespace net
