#include "platform/Autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "tests/support/fixtures/TempHome.h"

using namespace plat;

namespace {

class AutostartTest : public ::testing::Test {
 protected:
  tvxtest::TempHome home_;
};

TEST_F(AutostartTest, EntryLivesInTheXdgAutostartFolder) {
  EXPECT_EQ(AutostartEntryPath("tarvenix"), home_.path() + "/config/autostart/tarvenix.desktop");
  const char* saved = std::getenv("HOME");
  std::string savedHome = saved ? saved : "";
  setenv("HOME", home_.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored, as XDG says
  EXPECT_EQ(AutostartEntryPath("tarvenix"), home_.path() + "/.config/autostart/tarvenix.desktop");
  if (saved)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST_F(AutostartTest, WritesAQuotedExecLineAndRemoves) {
  ASSERT_TRUE(WriteAutostartEntry("tarvenix", "/opt/my apps/\"q\"/$x/100%/back\\slash/tarvenix"));
  const std::string entry = home_.read("config/autostart/tarvenix.desktop");
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(entry.find("\nExec=\"/opt/my apps/\\\\\"q\\\\\"/\\\\$x/100%%/back\\\\\\\\slash/tarvenix\"\n"),
            std::string::npos)
      << entry;

  ASSERT_TRUE(WriteAutostartEntry("tarvenix", "/opt/tarvenix/tarvenix"));  // replaces
  EXPECT_NE(home_.read("config/autostart/tarvenix.desktop").find("\nExec=\"/opt/tarvenix/tarvenix\"\n"),
            std::string::npos);
  EXPECT_TRUE(RemoveAutostartEntry("tarvenix"));
  EXPECT_EQ(home_.read("config/autostart/tarvenix.desktop"), "");
  EXPECT_TRUE(RemoveAutostartEntry("tarvenix"));  // already gone
}

TEST_F(AutostartTest, RefusesEntriesThatWouldNotStartTheProgram) {
  EXPECT_FALSE(WriteAutostartEntry("tarvenix", "tarvenix"));  // relative: found through PATH
  EXPECT_FALSE(WriteAutostartEntry("tarvenix", "/opt/a\nHidden=true"));
  EXPECT_FALSE(WriteAutostartEntry("../x", "/opt/a"));
  EXPECT_FALSE(WriteAutostartEntry("", "/opt/a"));
  EXPECT_FALSE(WriteAutostartEntry("tarvenix\nHidden=true", "/opt/a"));  // the name is also the Name= line
  EXPECT_EQ(home_.read("config/autostart/tarvenix.desktop"), "");
}

TEST_F(AutostartTest, SetAutoRunWritesAndRemovesTheProgramsEntry) {
  const std::string entry = AutostartEntryPath("tarvenix");
  EXPECT_TRUE(SetAutoRun(true));
  const std::string exec = "\nExec=\"" + ExecutablePath() + "\"\n";
  EXPECT_NE(home_.read("config/autostart/tarvenix.desktop").find(exec), std::string::npos);
  EXPECT_TRUE(SetAutoRun(false));
  EXPECT_FALSE(FileExists(entry));
  EXPECT_TRUE(SetAutoRun(false));
}

}  // namespace
