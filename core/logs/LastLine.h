#pragma once
// For a place that meets the same fault on every call: it logs a line only when it differs from the
// line it logged last, so a fault that lasts is one line and a new one is logged at once. Thread safe.
#include <mutex>
#include <string>

namespace core {

class LastLine {
 public:
  // Whether `line` differs from the line taken last; it is the last from now on.
  bool Take(const std::string& line) {
    std::lock_guard lock(m_mutex);
    if (line == m_last)
      return false;
    m_last = line;
    return true;
  }

 private:
  std::mutex m_mutex;
  std::string m_last;
};

}  // namespace core
