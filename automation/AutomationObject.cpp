/*
 * Gives every automation object its lifetime and its call boundary. Construction and destruction
 * pair ServerLock::Lock and Unlock, and the last Release hands the object to OnFinalRelease.
 * GetIDsOfNames and Invoke both go through the class's DispatchMap; Invoke turns any exception
 * from a member into kException with a filled ErrorInfo and a log line.
 */
#include "automation/AutomationObject.h"

#include <new>

#include "automation/ErrorLog.h"
#include "automation/ServerLock.h"
#include "platform/text/Text.h"

namespace automation {

AutomationObject::AutomationObject() {
  ServerLock::Lock();
}

AutomationObject::~AutomationObject() {
  ServerLock::Unlock();
}

HRESULT AutomationObject::Advise(const ObjectRef&, uint32_t& cookie) {
  // The cookie is zeroed so a caller never keeps an unset value.
  cookie = 0;
  return kNoConnection;
}

HRESULT AutomationObject::Unadvise(uint32_t) {
  return kNoConnection;
}

uint32_t AutomationObject::AddRef() {
  return ++m_refs;
}

uint32_t AutomationObject::Release() {
  // Only the release whose atomic decrement gives 0 runs OnFinalRelease.
  const uint32_t left = --m_refs;
  if (left == 0)
    OnFinalRelease();
  return left;
}

void AutomationObject::OnFinalRelease() {
  // The object must have come from new, as MakeObject makes it.
  delete this;
}

HRESULT AutomationObject::GetIDsOfNames(const std::vector<std::u16string>& names, std::vector<DispId>& ids) {
  ids.clear();
  HRESULT hr = kOk;
  const DispatchMap& map = GetDispatchMap();
  for (const std::u16string& name : names) {
    const DispId id = map.Resolve(name);
    if (id == kUnknownDispId)
      hr = kUnknownName;
    // Unknown names keep their place: {"Name", "Nope"} gives {its id, -1} and the call answers
    // kUnknownName.
    ids.push_back(id);
  }
  return hr;
}

HRESULT AutomationObject::Invoke(DispId id, uint16_t flags, std::vector<Variant>& args, Variant& result,
                                 ErrorInfo& error) {
  const DispatchMap& map = GetDispatchMap();
  // Keep the object alive for the whole call: a member may drop the caller's last reference.
  ObjectRef self(RefCount() != 0 ? this : nullptr);
  try {
    return map.Invoke(*this, id, flags, args, result, error);
  } catch (const AutomationException& e) {
    error.scode = e.scode();
    error.description = e.description();
  } catch (const std::bad_alloc&) {
    error.scode = kOutOfMemory;
    error.description = u"out of memory";
  } catch (const std::exception& e) {
    error.scode = kFail;
    error.description = plat::Utf8ToUtf16(e.what());
  } catch (...) {
    error.scode = kUnexpected;
    error.description = u"unknown exception";
  }
  // Only a thrown failure gets here; an id without an entry is named "#7" for id 7.
  const DispatchEntry* entry = map.Find(id);
  const std::u16string member = entry ? entry->name : u"#" + plat::Utf8ToUtf16(std::to_string(id));
  const std::u16string where = ClassName() + u"::" + member;
  error.source = where;
  result = Variant();
  LogAutomationError(
      u"[ERR] automation call failed " + plat::Utf8ToUtf16(HrText(error.scode)) + u" " + error.description,
      where);
  return kException;
}

}  // namespace automation
