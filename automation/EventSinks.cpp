/*
 * Keeps a mutex-guarded list of cookie and sink pairs. Advise appends to it and Unadvise removes
 * by cookie. Raise copies the sinks under the lock, then invokes each one outside it and logs
 * failures with the sink's class name.
 */
#include "automation/EventSinks.h"

#include "automation/AutomationObject.h"
#include "automation/ErrorLog.h"
#include "platform/text/Text.h"

namespace automation {

HRESULT EventSinks::Advise(const ObjectRef& sink, uint32_t& cookie) {
  cookie = 0;
  if (!sink)
    return kInvalidArg;
  std::lock_guard lock(m_mutex);
  // The post-increment hands out the current value, so the first Advise gets 1 and the next gets
  // 2.
  cookie = m_nextCookie++;
  m_sinks.emplace_back(cookie, sink);
  return kOk;
}

HRESULT EventSinks::Unadvise(uint32_t cookie) {
  ObjectRef dropped;  // released after the lock, so a sink's final release may call back in
  std::lock_guard lock(m_mutex);
  for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
    if (it->first == cookie) {
      dropped = std::move(it->second);
      m_sinks.erase(it);
      return kOk;
    }
  }
  return kNoConnection;
}

size_t EventSinks::size() const {
  std::lock_guard lock(m_mutex);
  return m_sinks.size();
}

void EventSinks::Raise(DispId id, std::vector<Variant>& args) const {
  std::vector<ObjectRef> sinks;
  {
    std::lock_guard lock(m_mutex);
    // The copied references keep each sink alive through its own call even if it is unadvised
    // meanwhile. Calling outside the lock lets a sink Advise or Unadvise without deadlocking.
    for (const auto& entry : m_sinks)
      sinks.push_back(entry.second);
  }
  for (const ObjectRef& sink : sinks) {
    Variant result;
    ErrorInfo error;
    // All sinks share the one args vector, so a value one sink writes through a by-reference
    // argument is what the next sink receives.
    const HRESULT hr = sink->Invoke(id, kMethod, args, result, error);
    if (Failed(hr)) {
      LogAutomationError(
          u"[ERR] event sink failed " + plat::Utf8ToUtf16(HrText(hr)) + u" " + error.description,
          sink->ClassName());
    }
  }
}

}  // namespace automation
