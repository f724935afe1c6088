/*
 * Each call on an automation object by dispatch id goes through InvokeMember, which returns the
 * result or throws an automation exception; CallMember, GetMember and PutMember only pick the flag
 * (method, property get or put) and build the argument list.
 */
#include "utilitylib/dispatch/DispatchCalls.h"

#include "automation/ErrorInfo.h"
#include "platform/text/Text.h"

namespace olvix {

using automation::Variant;

Variant InvokeMember(automation::AutomationObject& object, automation::DispId id, uint16_t flags,
                     std::vector<Variant>& args) {
  Variant result;
  automation::ErrorInfo error;
  const automation::HRESULT hr = object.Invoke(id, flags, args, result, error);
  // The callee raised its own error: its code and text in `error` pass on unchanged.
  if (hr == automation::kException)
    throw automation::AutomationException(error.scode, error.description);
  // Any other failing code gets a text naming the class, the dispatch id and the code's text.
  if (automation::Failed(hr)) {
    throw automation::AutomationException(hr, object.ClassName() + u" #" +
                                                  plat::Utf8ToUtf16(std::to_string(id)) + u" failed " +
                                                  plat::Utf8ToUtf16(automation::HrText(hr)));
  }
  return result;
}

Variant CallMember(automation::AutomationObject& object, automation::DispId id, std::vector<Variant> args) {
  // `args` is a copy here, so anything the callee writes back stays in it.
  return InvokeMember(object, id, automation::kMethod, args);
}

Variant GetMember(automation::AutomationObject& object, automation::DispId id, std::vector<Variant> indexes) {
  return InvokeMember(object, id, automation::kPropertyGet, indexes);
}

void PutMember(automation::AutomationObject& object, automation::DispId id, const Variant& value,
               std::vector<Variant> indexes) {
  // A put takes its value after the index arguments.
  indexes.push_back(value);
  InvokeMember(object, id, automation::kPropertyPut, indexes);
}

}  // namespace olvix
