#pragma once
// The classes the library serves, each with the dispatch interface its objects answer: a table made at
// build time from the resident program's own class registration (ServedClasses.cpp of the build).
#include <windows.h>

#include <cstddef>

namespace bridge {

struct ServedClass {
  const wchar_t* progId;
  GUID clsid;
  GUID iid;
};

extern const ServedClass kServedClasses[];
extern const size_t kServedClassCount;

// The entry of a CLSID, or none.
const ServedClass* FindServedClass(REFCLSID clsid);

}  // namespace bridge
