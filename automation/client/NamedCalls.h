#pragma once
// Calls by member name, the way a late-bound caller writes them: resolve the name, then invoke.
// They work on any automation object (a RemoteObject in a client).
#include <string_view>
#include <vector>

#include "automation/AutomationObject.h"

namespace quvadur {

using automation::AutomationObject;
using automation::ErrorInfo;
using automation::HRESULT;
using automation::Variant;

HRESULT CallMember(AutomationObject& object, std::u16string_view name, std::vector<Variant> args,
                   Variant* result = nullptr, ErrorInfo* error = nullptr);
HRESULT GetProperty(AutomationObject& object, std::u16string_view name, Variant& value,
                    ErrorInfo* error = nullptr);
HRESULT PutProperty(AutomationObject& object, std::u16string_view name, const Variant& value,
                    ErrorInfo* error = nullptr);

}  // namespace quvadur
