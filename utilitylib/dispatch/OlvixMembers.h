#pragma once
// Dispatch entries with the fixed dispatch ids of the library's interfaces (ids follow each
// interface's member order and never move, whatever a build leaves out).
#include <string>
#include <utility>
#include <vector>

#include "automation/AutomationObject.h"
#include "automation/DispatchMap.h"
#include "automation/ErrorInfo.h"

namespace olvix {

using automation::DispatchArgs;
using automation::DispatchEntry;
using automation::DispId;
using automation::ParamSpec;
using automation::Variant;
using automation::VarType;

template <class T>
DispatchEntry MethodEntry(DispId id, std::u16string name, std::vector<ParamSpec> params, VarType result,
                          Variant (T::*member)(DispatchArgs&), size_t optionalCount = 0) {
  DispatchEntry entry;
  entry.name = std::move(name);
  entry.id = id;
  entry.kind = DispatchEntry::Kind::Method;
  entry.params = std::move(params);
  entry.optionalCount = optionalCount;
  entry.result = result;
  entry.call = [member](automation::AutomationObject& o, DispatchArgs& a) {
    return (static_cast<T&>(o).*member)(a);
  };
  return entry;
}

// A property with index parameters; `get` or `put` may be left out (a write-only property's get
// answers member-not-found inside an automation error).
template <class T>
DispatchEntry PropertyEntry(DispId id, std::u16string name, VarType type, std::vector<ParamSpec> indexes,
                            size_t optionalCount, Variant (T::*get)(DispatchArgs&),
                            void (T::*put)(DispatchArgs&, const Variant&)) {
  DispatchEntry entry;
  entry.name = std::move(name);
  entry.id = id;
  entry.kind = DispatchEntry::Kind::Property;
  entry.params = std::move(indexes);
  entry.optionalCount = optionalCount;
  entry.result = type;
  if (get) {
    entry.call = [get](automation::AutomationObject& o, DispatchArgs& a) {
      return (static_cast<T&>(o).*get)(a);
    };
  } else {
    entry.call = [](automation::AutomationObject&, DispatchArgs&) -> Variant {
      throw automation::AutomationException(automation::kMemberNotFound, u"the property can only be set");
    };
  }
  if (put) {
    entry.put = [put](automation::AutomationObject& o, DispatchArgs& a, const Variant& v) {
      (static_cast<T&>(o).*put)(a, v);
    };
  }
  return entry;
}

}  // namespace olvix
