#pragma once
// What the tests of the check objects share: a program folder with its settings and the error table,
// and calls by name through an object's dispatch interface, as a late-bound claim program makes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/AutomationObject.h"
#include "core/settings/DurCfg.h"
#include "net/errors/ErrorCodeTable.h"
#include "tests/support/fixtures/TempHome.h"

namespace tvxtest {

class CheckObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::g_cfgDur.Initialize());
    net::InitErrorState();
    net::LoadErrorCodeTable();
  }

  TempHome m_home;
};

inline automation::DispId IdOf(automation::AutomationObject& object, const std::u16string& name) {
  std::vector<automation::DispId> ids;
  object.GetIDsOfNames({name}, ids);
  return ids.at(0);
}

// Calls a member by name (a method or a property get) and returns its result; the call must succeed.
inline automation::Variant Call(automation::AutomationObject& object, const std::u16string& name,
                                std::vector<automation::Variant> args = {}) {
  automation::Variant result;
  automation::ErrorInfo error;
  const automation::HRESULT hr =
      object.Invoke(IdOf(object, name), automation::kMethod | automation::kPropertyGet, args, result, error);
  EXPECT_EQ(hr, automation::kOk) << automation::HrText(hr);
  return result;
}

inline automation::HRESULT Put(automation::AutomationObject& object, const std::u16string& name,
                               automation::Variant value, automation::ErrorInfo* error = nullptr) {
  std::vector<automation::Variant> args{std::move(value)};
  automation::Variant result;
  automation::ErrorInfo ignored;
  return object.Invoke(IdOf(object, name), automation::kPropertyPut, args, result, error ? *error : ignored);
}

}  // namespace tvxtest
