// Linked into the tests of core and the layers above it: the published settings and the institution
// code of the message headers are put back after each test and suite (RestoreAfterEachTest.h).
#include <memory>
#include <string>

#include "core/settings/DurCfg.h"
#include "tests/support/RestoreAfterEachTest.h"

namespace tvxtest {
namespace {

[[maybe_unused]] const bool kInstalled = RestoreAfterEachTest([] {
  std::shared_ptr<const core::CDurCfg> settings = core::g_cfgDur.Get();
  std::string adminCode = core::g_strAdminCodeA.Get();
  return [settings, adminCode] {
    if (core::g_cfgDur.Get() != settings)
      core::g_cfgDur.Publish(*settings);
    core::g_strAdminCodeA.Set(adminCode);
  };
});

}  // namespace
}  // namespace tvxtest
