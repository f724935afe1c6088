#pragma once
// Calls members of an automation object by name, as a late-bound client does, and keeps what the
// last call answered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/AutomationObject.h"

namespace tvxtest {

struct Invoker {
  automation::ObjectRef object;
  automation::Variant result;
  automation::ErrorInfo error;

  automation::HRESULT Call(const std::u16string& name, std::vector<automation::Variant> args = {},
                           uint16_t flags = automation::kMethod) {
    std::vector<automation::DispId> ids;
    EXPECT_EQ(object->GetIDsOfNames({name}, ids), automation::kOk) << std::string(name.begin(), name.end());
    error = {};
    result = {};
    return object->Invoke(ids.at(0), flags, args, result, error);
  }
  automation::HRESULT Get(const std::u16string& name, std::vector<automation::Variant> indexes = {}) {
    return Call(name, std::move(indexes), automation::kPropertyGet);
  }
  automation::HRESULT Put(const std::u16string& name, std::vector<automation::Variant> indexesAndValue) {
    return Call(name, std::move(indexesAndValue), automation::kPropertyPut);
  }
  // The run-time error code of the last call, kOk when it succeeded.
  automation::HRESULT Raised(automation::HRESULT hr) const {
    return hr == automation::kException ? error.scode : hr;
  }
};

}  // namespace tvxtest
