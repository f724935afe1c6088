/*
 * Checks where the user's autostart desktop entry goes, how the program's path is quoted into it,
 * which names and paths are refused, and how SetAutoRun writes, removes or hides the entry. Every
 * test gets a fresh TempHome in m_home. Under that fixture's environment the entry resolves below
 * m_home/config. The tests that set XDG_CONFIG_DIRS decide whether a system entry of the same name
 * exists, and so whether turning the start off deletes the user's entry or writes a hidden one.
 */
#include "platform/install/Autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files/Files.h"
#include "tests/support/fixtures/TempHome.h"

using namespace plat;

namespace {

class AutostartTest : public ::testing::Test {
 protected:
  tvxtest::TempHome m_home;
};

TEST_F(AutostartTest, EntryLivesInTheXdgAutostartFolder) {
  EXPECT_EQ(AutostartEntryPath("tarvenix"), m_home.path() + "/config/autostart/tarvenix.desktop");
  // HOME is saved so that it can be put back after the test, whether or not it was set before.
  const char* saved = std::getenv("HOME");
  std::string savedHome = saved ? saved : "";
  setenv("HOME", m_home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored, as XDG says
  EXPECT_EQ(AutostartEntryPath("tarvenix"), m_home.path() + "/.config/autostart/tarvenix.desktop");
  if (saved)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST_F(AutostartTest, WritesAQuotedExecLineAndRemoves) {
  // The path holds a space, double quotes, a dollar sign, a percent sign and a backslash, so each
  // escape rule of the Exec line is exercised at once.
  ASSERT_TRUE(WriteAutostartEntry("tarvenix", "/opt/my apps/\"q\"/$x/100%/back\\slash/tarvenix"));
  const std::string entry = m_home.read("config/autostart/tarvenix.desktop");
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
  // In the file the quoted Exec value shows '"' as \\", '$' as \\$, one backslash as four, and '%'
  // as %%. The backslash before a quote or a dollar is itself doubled because the file's own
  // string reading removes one level of backslashes.
  EXPECT_NE(entry.find("\nExec=\"/opt/my apps/\\\\\"q\\\\\"/\\\\$x/100%%/back\\\\\\\\slash/tarvenix\"\n"),
            std::string::npos)
      << entry;
  // A session skips the entry once the program is gone (the package removed).
  EXPECT_NE(entry.find("\nTryExec=/opt/my apps/\"q\"/$x/100%/back\\\\slash/tarvenix\n"), std::string::npos)
      << entry;

  ASSERT_TRUE(WriteAutostartEntry("tarvenix", "/opt/tarvenix/tarvenix"));  // replaces
  EXPECT_NE(m_home.read("config/autostart/tarvenix.desktop").find("\nExec=\"/opt/tarvenix/tarvenix\"\n"),
            std::string::npos);
  EXPECT_TRUE(RemoveAutostartEntry("tarvenix"));
  EXPECT_EQ(m_home.read("config/autostart/tarvenix.desktop"), "");
  // Removing an entry that is not there still reports success.
  EXPECT_TRUE(RemoveAutostartEntry("tarvenix"));  // already gone
}

TEST_F(AutostartTest, RefusesEntriesThatWouldNotStartTheProgram) {
  EXPECT_FALSE(WriteAutostartEntry("tarvenix", "tarvenix"));  // relative: found through PATH
  EXPECT_FALSE(WriteAutostartEntry("tarvenix", "/opt/a\nHidden=true"));
  // A name with a path separator or "..", or an empty name, is refused like a bad program path.
  EXPECT_FALSE(WriteAutostartEntry("../x", "/opt/a"));
  EXPECT_FALSE(WriteAutostartEntry("", "/opt/a"));
  EXPECT_FALSE(WriteAutostartEntry("tarvenix\nHidden=true", "/opt/a"));  // the name is also the Name= line
  EXPECT_EQ(m_home.read("config/autostart/tarvenix.desktop"), "");
}

TEST_F(AutostartTest, SetAutoRunWritesAndRemovesTheProgramsEntry) {
  const std::string entry = AutostartEntryPath("tarvenix");
  // XDG_CONFIG_DIRS points at a folder with no autostart entry, so turning the start off deletes
  // the user's file instead of hiding a system entry.
  setenv("XDG_CONFIG_DIRS", (m_home.path() + "/xdg").c_str(), 1);  // no system entry there
  EXPECT_TRUE(SetAutoRun(true, "/opt/t/tarvenix"));
  EXPECT_NE(m_home.read("config/autostart/tarvenix.desktop").find("\nExec=\"/opt/t/tarvenix\"\n"),
            std::string::npos);
  EXPECT_TRUE(SetAutoRun(false, "/opt/t/tarvenix"));
  EXPECT_FALSE(FileExists(entry));
  EXPECT_TRUE(SetAutoRun(false, "/opt/t/tarvenix"));
  unsetenv("XDG_CONFIG_DIRS");
}

// An installation starts the program for every user from the system's entry of the same name: the
// user's entry takes its place, and turning the start off hides it (as XDG has a user turn it off).
TEST_F(AutostartTest, TurnedOffTheUsersEntryHidesTheSystemsEntryOfTheSameName) {
  const std::string entry = "config/autostart/tarvenix.desktop";
  m_home.write("xdg2/autostart/tarvenix.desktop",
               "[Desktop Entry]\nType=Application\nExec=/usr/bin/tarvenix\n");
  // The list is searched in order. The relative entry is passed over, xdg1 has no entry, and the
  // entry in xdg2 is the one found.
  setenv("XDG_CONFIG_DIRS", ("relative:" + m_home.path() + "/xdg1:" + m_home.path() + "/xdg2").c_str(), 1);
  EXPECT_TRUE(HasSystemAutostartEntry("tarvenix"));
  EXPECT_FALSE(HasSystemAutostartEntry("other"));
  // Because a system entry exists, turning the start off writes a user entry with Hidden=true and
  // no Exec line, instead of deleting one.
  EXPECT_TRUE(SetAutoRun(false, "/opt/t/tarvenix"));
  const std::string hidden = m_home.read(entry);
  EXPECT_EQ(hidden.rfind("[Desktop Entry]\n", 0), 0u) << hidden;
  EXPECT_NE(hidden.find("\nHidden=true\n"), std::string::npos) << hidden;
  EXPECT_EQ(hidden.find("Exec="), std::string::npos) << hidden;
  // Turning the start on again replaces the hidden entry with an ordinary one that has an Exec
  // line.
  EXPECT_TRUE(SetAutoRun(true, "/opt/t/tarvenix"));
  EXPECT_EQ(m_home.read(entry).find("Hidden"), std::string::npos);
  EXPECT_NE(m_home.read(entry).find("\nExec=\"/opt/t/tarvenix\"\n"), std::string::npos);
  unsetenv("XDG_CONFIG_DIRS");
}

}  // namespace
