/*
 * Resolves a member name to its dispatch id and then invokes it, for method calls, property gets
 * and property puts. Each public function picks the invoke flags and goes through Run. Run returns
 * the first failing HRESULT, and copies error details out only when the caller passes a place for
 * them.
 */
#include "automation/client/NamedCalls.h"

#include <string>

namespace quvadur {
namespace {

HRESULT Run(AutomationObject& object, std::u16string_view name, uint16_t flags, std::vector<Variant>& args,
            Variant* result, ErrorInfo* error) {
  std::vector<automation::DispId> ids;
  HRESULT hr = object.GetIDsOfNames({std::u16string(name)}, ids);
  if (automation::Failed(hr))
    return hr;
  Variant ignored;
  ErrorInfo info;
  // Only the first id is used, since exactly one name is resolved. A caller that wants no result
  // still gives Invoke somewhere to write it.
  hr = object.Invoke(ids.at(0), flags, args, result ? *result : ignored, info);
  if (error)
    *error = info;
  return hr;
}

}  // namespace

HRESULT CallMember(AutomationObject& object, std::u16string_view name, std::vector<Variant> args,
                   Variant* result, ErrorInfo* error) {
  // Method and property-get are sent together, so the name may be either kind of member.
  return Run(object, name, automation::kMethod | automation::kPropertyGet, args, result, error);
}

HRESULT GetProperty(AutomationObject& object, std::u16string_view name, Variant& value, ErrorInfo* error) {
  std::vector<Variant> none;
  return Run(object, name, automation::kPropertyGet, none, &value, error);
}

HRESULT PutProperty(AutomationObject& object, std::u16string_view name, const Variant& value,
                    ErrorInfo* error) {
  std::vector<Variant> args{value};
  // An object value is assigned by reference (put-ref); any other type is a plain put.
  const uint16_t flags =
      value.type() == automation::VarType::Dispatch ? automation::kPropertyPutRef : automation::kPropertyPut;
  return Run(object, name, flags, args, nullptr, error);
}

}  // namespace quvadur
