#pragma once
// The class factories of a server: each creatable class by ProgID and CLSID. One registry serves
// every object any client creates (multiple use), so one process holds all objects.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Guid.h"
#include "automation/HResult.h"
#include "automation/ObjectRef.h"

namespace automation {

struct ClassInfo {
  std::u16string progId;
  Guid clsid;
  std::function<ObjectRef()> create;
};

class ClassRegistry {
 public:
  void Register(ClassInfo info);

  // ProgIDs compare without ASCII case; a CLSID is written with or without braces.
  const ClassInfo* Find(std::u16string_view progIdOrClsid) const;
  const std::vector<ClassInfo>& classes() const { return m_classes; }

  // Creates an object; kClassNotRegistered for an unknown class. A failing constructor ends as an
  // error code and a log line, never as an exception.
  HRESULT Create(std::u16string_view progIdOrClsid, ObjectRef& object) const;

 private:
  std::vector<ClassInfo> m_classes;
};

}  // namespace automation
