#pragma once
// The client side of in-process servers: a class named by ProgID or CLSID is looked up in the
// persistent registry store (see InProcRegistration.h), its library is loaded once per process
// (never unloaded) and the object comes from the library's exported entry point.
#include <string_view>

#include "automation/HResult.h"
#include "automation/ObjectRef.h"

namespace automation {

// kClassNotRegistered when the class or its library path is not registered (a library path must
// be absolute), kDllNotFound when the library cannot be loaded, kErrorInDll when it lacks the
// entry point; otherwise the entry point's answer.
HRESULT CreateInProcObject(std::u16string_view progIdOrClsid, ObjectRef& object);

// The class's implicit instance in its library (a global class's members called without naming
// an object are calls on it).
HRESULT GetInProcGlobalObject(std::u16string_view progIdOrClsid, ObjectRef& object);

}  // namespace automation
