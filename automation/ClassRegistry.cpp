/*
 * Holds the creatable classes in registration order and makes objects from them; Create finds a
 * class through Find and runs its factory, catching whatever it throws.
 */
#include "automation/ClassRegistry.h"

#include <new>

#include "automation/AutomationObject.h"
#include "automation/DispatchMap.h"
#include "automation/ErrorLog.h"
#include "platform/text/Text.h"

namespace automation {

void ClassRegistry::Register(ClassInfo info) {
  m_classes.push_back(std::move(info));
}

const ClassInfo* ClassRegistry::Find(std::u16string_view progIdOrClsid) const {
  // Text that parses as a GUID is matched only by CLSID, other text only by ProgID; the first
  // registered match wins.
  const auto clsid = Guid::Parse(progIdOrClsid);
  for (const ClassInfo& info : m_classes) {
    if (clsid ? info.clsid == *clsid : NameEquals(info.progId, progIdOrClsid))
      return &info;
  }
  return nullptr;
}

HRESULT ClassRegistry::Create(std::u16string_view progIdOrClsid, ObjectRef& object) const {
  object.reset();
  const ClassInfo* info = Find(progIdOrClsid);
  if (!info)
    return kClassNotRegistered;
  try {
    object = info->create();
    // A factory that returns null gets kFail without a log line.
    return object ? kOk : kFail;
  } catch (const std::bad_alloc&) {
    LogAutomationError(u"[ERR] object creation failed: out of memory", info->progId);
    return kOutOfMemory;
  } catch (const std::exception& e) {
    LogAutomationError(u"[ERR] object creation failed: " + plat::Utf8ToUtf16(e.what()), info->progId);
    return kFail;
  } catch (...) {
    LogAutomationError(u"[ERR] object creation failed", info->progId);
    return kUnexpected;
  }
}

}  // namespace automation
