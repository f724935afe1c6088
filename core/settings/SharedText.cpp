/*
 * Every method holds the one mutex for its whole body, so Get returns a copy and SetIfEmpty checks
 * and assigns in one step that no other call can split.
 */
#include "core/settings/SharedText.h"

namespace core {

std::string CSharedTextA::Get() const {
  std::lock_guard lock(m_mutex);
  return m_text;
}

void CSharedTextA::Set(std::string_view text) {
  std::lock_guard lock(m_mutex);
  m_text.assign(text);
}

bool CSharedTextA::SetIfEmpty(std::string_view text) {
  std::lock_guard lock(m_mutex);
  if (!m_text.empty())
    return false;
  m_text.assign(text);
  return true;
}

bool CSharedTextA::IsEmpty() const {
  std::lock_guard lock(m_mutex);
  return m_text.empty();
}

}  // namespace core
