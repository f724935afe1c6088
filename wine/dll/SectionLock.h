#pragma once
// A critical section held for a scope, left however the scope ends (a thread that holds it may take
// it again, as a message it serves while it waits may).
#include <windows.h>

namespace bridge {

class SectionLock {
 public:
  explicit SectionLock(CRITICAL_SECTION& section) : m_section(section) { EnterCriticalSection(&m_section); }
  ~SectionLock() { LeaveCriticalSection(&m_section); }
  SectionLock(const SectionLock&) = delete;
  SectionLock& operator=(const SectionLock&) = delete;

 private:
  CRITICAL_SECTION& m_section;
};

}  // namespace bridge
