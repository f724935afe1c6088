#pragma once
// libolvix.so as a billing program meets it: registered by olvixreg in the temporary registry store of
// a TempHome, its objects created by ProgID through the automation core, and its exported wrappers
// called on the program's own widgets.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "automation/InProcLoader.h"
#include "platform/time/Clock.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/utilitylib/support/Invoker.h"

extern char** environ;

class QTableWidget;

namespace tvxtest {

// Runs a program with an argument vector and answers its exit code (-1 when it did not run or end).
inline int RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The library's file as the registration names it.
inline std::string OlvixLibraryPath() {
  char resolved[PATH_MAX];
  return realpath(TVX_OLVIX_LIBRARY, resolved) ? resolved : "";
}

class RegisteredOlvix : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RunProgram({TVX_OLVIXREG, TVX_OLVIX_LIBRARY}), 0); }

  // An object of the class, made by the loaded library.
  static Invoker Create(const std::u16string& progId) {
    Invoker made;
    EXPECT_EQ(automation::CreateInProcObject(progId, made.object), automation::kOk);
    return made;
  }

  // The loaded library's grid object over `table`, through its exported entry point; the table's
  // header times the client's calls by `clock` when one is given (the library takes its own share of
  // it), else by the system's.
  static automation::ObjectRef WrapTable(QTableWidget* table, std::shared_ptr<const plat::Clock> clock = {}) {
    using Wrap = automation::HRESULT (*)(QTableWidget*, automation::AutomationObject**);
    using WrapWithClock = automation::HRESULT (*)(QTableWidget*, const std::shared_ptr<const plat::Clock>*,
                                                  automation::AutomationObject**);
    void* handle = dlopen(OlvixLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr) << "the library is loaded once an object was created";
    automation::AutomationObject* raw = nullptr;
    if (clock) {
      const auto wrap =
          handle ? reinterpret_cast<WrapWithClock>(dlsym(handle, "OlvixWrapTableWidgetWithClock")) : nullptr;
      EXPECT_TRUE(wrap && wrap(table, &clock, &raw) == automation::kOk && raw);
    } else {
      const auto wrap = handle ? reinterpret_cast<Wrap>(dlsym(handle, "OlvixWrapTableWidget")) : nullptr;
      EXPECT_TRUE(wrap && wrap(table, &raw) == automation::kOk && raw);
    }
    if (handle)
      dlclose(handle);
    automation::ObjectRef wrapped(raw);  // its own reference; the handed-out one goes back
    if (raw)
      raw->Release();
    return wrapped;
  }

  TempHome m_home;
};

}  // namespace tvxtest
