#pragma once
// Base of every automation object: a reference count whose last release runs OnFinalRelease, name
// resolution and calls through the class's dispatch map, and the boundary where failures inside a
// member become automation errors. Every object holds the process's ServerLock while it lives, so
// "is any object alive" is a count of zero.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "automation/DispatchMap.h"
#include "automation/ErrorInfo.h"
#include "automation/ObjectRef.h"
#include "automation/Variant.h"

namespace automation {

class AutomationObject {
 public:
  AutomationObject();
  AutomationObject(const AutomationObject&) = delete;
  AutomationObject& operator=(const AutomationObject&) = delete;
  virtual ~AutomationObject();

  uint32_t AddRef();
  uint32_t Release();  // the release that reaches zero calls OnFinalRelease
  uint32_t RefCount() const { return m_refs.load(); }

  // Resolves each name; unknown names get kUnknownDispId and the call answers kUnknownName.
  virtual HRESULT GetIDsOfNames(const std::vector<std::u16string>& names, std::vector<DispId>& ids);

  // Calls a member. `args` are in declaration order (first parameter first). Never throws:
  // exceptions escaping a member end the call with an automation error and a log line.
  virtual HRESULT Invoke(DispId id, uint16_t flags, std::vector<Variant>& args, Variant& result,
                         ErrorInfo& error);

  // Name of the class for logs and error sources.
  virtual std::u16string ClassName() const = 0;
  // Roughly how many bytes the object keeps of what its callers gave it (texts, list entries), so
  // that a server can bound what one client makes it hold; 0 for an object that keeps nothing.
  virtual uint64_t HeldBytes() const { return 0; }

  // Outgoing events: a client hands a sink object whose members the object calls by dispatch id
  // and gets a cookie for Unadvise. Objects without events answer kNoConnection.
  virtual HRESULT Advise(const ObjectRef& sink, uint32_t& cookie);
  virtual HRESULT Unadvise(uint32_t cookie);

 protected:
  virtual const DispatchMap& GetDispatchMap() const = 0;
  // Runs when the last reference goes; the default destroys the object.
  virtual void OnFinalRelease();

 private:
  std::atomic<uint32_t> m_refs{0};
};

// Creates an object and hands out its first reference.
template <class T, class... Args>
ObjectRef MakeObject(Args&&... args) {
  return ObjectRef(new T(std::forward<Args>(args)...));
}

}  // namespace automation
