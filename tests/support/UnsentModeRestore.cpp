// Linked into the tests of net and the layers above it that use it: the unsent mode and the failure
// that turned it on are put back after each test and suite (RestoreAfterEachTest.h).
#include <string>

#include "net/transport/UnsentMode.h"
#include "tests/support/RestoreAfterEachTest.h"

namespace tvxtest {
namespace {

[[maybe_unused]] const bool kInstalled = RestoreAfterEachTest([] {
  const bool on = net::g_bUnsentMode.load();
  std::string code = net::g_strUnsentErrCode.Get();
  std::string time = net::g_strUnsentFailTime.Get();
  return [on, code, time] {
    net::g_bUnsentMode = on;
    net::g_strUnsentErrCode.Set(code);
    net::g_strUnsentFailTime.Set(time);
  };
});

}  // namespace
}  // namespace tvxtest
