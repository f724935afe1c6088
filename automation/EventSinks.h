#pragma once
// The sinks advised to one object's outgoing events. An object with events owns one, forwards its
// Advise/Unadvise to it and raises an event by dispatch id: each sink's member with that id is
// called as a method, in the order the sinks were advised, with the arguments as given (by-reference
// arguments let a sink write back into the raiser's variables).
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "automation/DispatchMap.h"
#include "automation/HResult.h"
#include "automation/ObjectRef.h"
#include "automation/Variant.h"

namespace automation {

class EventSinks {
 public:
  // A null sink answers kInvalidArg; cookies start at 1 and are never reused by this object.
  HRESULT Advise(const ObjectRef& sink, uint32_t& cookie);
  // kNoConnection for a cookie that is not advised.
  HRESULT Unadvise(uint32_t cookie);
  size_t size() const;

  // Calls every sink advised when the raise starts (a sink may unadvise while it runs). A sink's
  // failure is logged and does not stop the others.
  void Raise(DispId id, std::vector<Variant>& args) const;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::pair<uint32_t, ObjectRef>> m_sinks;
  uint32_t m_nextCookie = 1;
};

}  // namespace automation
