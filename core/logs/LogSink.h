#pragma once
// The log window's side of the logger. The logger hands every entry to the attached sink (the open
// log window) on whatever thread logged, so an implementation must never touch a window from Post:
// it queues the entry (for example by posting it to the user-interface thread) and shows it there.
// Post must be cheap and must not block on the user-interface thread. An entry that Post logs itself
// is written to the file but not handed to the sink again.
#include <string>

#include "platform/time/Clock.h"

namespace core {

struct SLogEntry {
  plat::LocalTime time;    // the moment the entry was logged; the window shows it as hh:mm:ss
  bool hasSource = false;  // false: logged without a source
  std::string source;      // UTF-8, CR and LF already replaced by blanks
  int level = 0;           // LOG_ERROR, LOG_INFO, LOG_DEBUG or any other value
  std::string message;     // UTF-8, CR and LF already replaced by blanks
  int code = 0;            // 0 when there is none
};

class ILogSink {
 public:
  virtual ~ILogSink() = default;
  // Called on any thread. Queue the entry; do not show it here.
  virtual void Post(SLogEntry entry) = 0;
};

}  // namespace core
