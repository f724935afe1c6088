/*
 * Tests how the program folder is found: from the TARVENIX_HOME override, with trailing separators
 * removed and relative values made absolute, or else from the folder of the running executable.
 */
#include "platform/install/ProgramFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files/Files.h"
#include "tests/support/fixtures/TempHome.h"

using namespace plat;

namespace {

TEST(ProgramFolder, OverrideIsAbsoluteAndWithoutTrailingSeparator) {
  tvxtest::TempHome home;
  EXPECT_EQ(ProgramFolder(), home.path());
  // The trailing "//" must be stripped, so the result matches the bare home path.
  setenv("TARVENIX_HOME", (home.path() + "//").c_str(), 1);
  EXPECT_EQ(ProgramFolder(), home.path());
  EXPECT_EQ(InProgramFolder("tarvenix.ini"), home.path() + "/tarvenix.ini");

  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(home.path().c_str()), 0);
  // A relative override resolves against the current directory, which was just set to home.
  setenv("TARVENIX_HOME", "sub", 1);
  EXPECT_EQ(ProgramFolder(), home.path() + "/sub");
  // Restoring the directory keeps later tests unaffected by the chdir.
  ASSERT_EQ(chdir(cwd), 0);
}

TEST(ProgramFolder, WithoutOverrideIsTheExecutablesFolder) {
  tvxtest::TempHome home;
  unsetenv("TARVENIX_HOME");
  const std::string exe = ExecutablePath();
  ASSERT_TRUE(FileExists(exe));
  // The text after the last '/' must be this test binary's own name.
  EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "test_platform_ProgramFolderTest");
  EXPECT_EQ(ProgramFolder(), exe.substr(0, exe.rfind('/')));
}

}  // namespace
