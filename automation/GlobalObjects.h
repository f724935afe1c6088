#pragma once
// Global classes: besides the objects its clients create, a class may serve calls made without
// naming an object through one implicit instance per class and process, made on first use. The
// instances live as long as the process (the library that holds them then stays loaded, as
// Count() of ServerLock says).
#include <string_view>

#include "automation/ClassRegistry.h"
#include "automation/HResult.h"
#include "automation/ObjectRef.h"

namespace automation {

// The implicit instance of a class of `registry` (by ProgID or CLSID), created on the first call;
// kClassNotRegistered for an unknown class, the creation's code when it fails.
HRESULT GetGlobalObject(const ClassRegistry& registry, std::u16string_view progIdOrClsid, ObjectRef& object);

}  // namespace automation
