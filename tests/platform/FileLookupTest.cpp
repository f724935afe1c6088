/*
 * Checks FindPathNoCase, which resolves a relative path under a root one component at a time,
 * ignores ASCII letter case, and returns the root joined to the spelling found on disk. It also
 * checks that JoinPath puts exactly one separator between its parts.
 */
#include "platform/files/FileLookup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/Files.h"
#include "tests/support/fixtures/TempHome.h"

using namespace plat;

namespace {

TEST(FileLookup, MatchesEachComponentIgnoringAsciiCase) {
  tvxtest::TempHome home;
  home.write("TARVENIX.INI", "");
  home.write("Version.ini", "");
  home.write("Help/ErrorCode_12001.HTM", "");
  home.write("log/log_20240101.txt", "");
  // Both "log" and "LOG" exist, so the lookup has to choose between two folders.
  home.write("LOG/other.txt", "");  // a second spelling of the folder
  home.write("both.ini", "");
  home.write("BOTH.ini", "");
  home.write("설정.ini", "");

  struct Case {
    const char* relative;
    const char* found;  // nullptr: not found
  };
  // Byte order decides a tie: 'B' (0x42) sorts before 'b' (0x62), so "both.INI" finds "BOTH.ini".
  // Paths with "..", ".", a doubled slash, or nothing at all find nothing.
  const Case cases[] = {
      {"tarvenix.ini", "TARVENIX.INI"},
      {"TARVENIX.INI", "TARVENIX.INI"},
      {"version.ini", "Version.ini"},
      {"help/Errorcode_12001.htm", "Help/ErrorCode_12001.HTM"},
      {"log/log_20240101.txt", "log/log_20240101.txt"},  // the exact spelling wins
      {"Log/other.txt", "LOG/other.txt"},                // no exact spelling: the first in byte order
      {"both.INI", "BOTH.ini"},                          // first in byte order
      {"BOTH.ini", "BOTH.ini"},
      {"설정.INI", "설정.ini"},
      {"missing.ini", nullptr},
      {"help/Errorcode_12002.htm", nullptr},
      {"help/../TARVENIX.INI", nullptr},
      {"./TARVENIX.INI", nullptr},
      {"help//Errorcode_12001.htm", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    auto path = FindPathNoCase(home.path(), c.relative);
    if (!c.found) {
      EXPECT_FALSE(path);
      continue;
    }
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, home.path() + "/" + c.found);
  }
  // A root that does not exist finds nothing.
  EXPECT_FALSE(FindPathNoCase(home.file("nowhere"), "x.ini"));
}

TEST(FileLookup, JoinPathAddsOneSeparator) {
  EXPECT_EQ(JoinPath("/opt/t", "a.ini"), "/opt/t/a.ini");
  EXPECT_EQ(JoinPath("/opt/t/", "a.ini"), "/opt/t/a.ini");
  // An empty base gives the bare name, with no leading separator.
  EXPECT_EQ(JoinPath("", "a.ini"), "a.ini");
}

}  // namespace
