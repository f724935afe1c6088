#include <gtest/gtest.h>

#include "core/settings/DurCfg.h"

namespace {

// Each case first finds the settings and the institution code as the program started with them, then
// changes both; whichever case runs second (in either order, --gtest_shuffle) fails when what the
// first one changed is still there.
class SettingsBetweenTestsTest : public ::testing::TestWithParam<int> {};

TEST_P(SettingsBetweenTestsTest, ACaseFindsNothingAnEarlierCaseChanged) {
  EXPECT_EQ(core::g_cfgDur->m_nTimeOut, core::CDurCfg().m_nTimeOut);
  EXPECT_EQ(core::g_strAdminCodeA.Get(), "");

  core::CDurCfg changed = *core::g_cfgDur.Get();
  changed.m_nTimeOut = 1000 + GetParam();
  core::g_cfgDur.Publish(changed);
  core::g_strAdminCodeA.Set("1234567" + std::to_string(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(TwoCases, SettingsBetweenTestsTest, ::testing::Values(1, 2));

}  // namespace
