#include "net/programfiles/GlobalManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/fixtures/TempHome.h"

using namespace net;

TEST(GlobalManager, ComparesVersionsPieceByPieceAsNumbers) {
  const struct {
    const char *a, *b, *separator;
    bool ok;
    int result;
  } cases[] = {
      {"1, 0, 3, 10", "1, 0, 3, 8", ",", true, 1},  // numbers, not text
      {"1, 0, 3, 8", "1, 0, 3, 8", ",", true, 2},
      {"1,0,3,7", " 1, 0, 3, 8 ", ",", true, 3},
      {"2, 0", "1, 9", ",", true, 1},
      {"1, 0", "1, 0, 0", ",", false, 2},
      {"", "1, 0", ",", false, 2},
      {"1, 0", "1, 0", "", false, 2},
      {"1.0.3.8", "1.0.3.9", ".", true, 3},
  };
  for (const auto& c : cases) {
    int result = -1;
    EXPECT_EQ(CGlobalManager::DoCompareFileVersion(c.a, c.b, c.separator, result), c.ok)
        << c.a << " | " << c.b;
    EXPECT_EQ(result, c.result) << c.a << " | " << c.b;
  }
  std::vector<std::string> pieces;
  EXPECT_TRUE(SplitString(",", "a,b,", pieces));
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", ""}));
  EXPECT_FALSE(SplitString(",", "", pieces));
  EXPECT_TRUE(pieces.empty());

  std::string version = "stale";
  EXPECT_TRUE(CGlobalManager::GetFileVersion(version, TVX_TEST_HELPER));
  EXPECT_EQ(version, "1, 2, 3, 4");
  EXPECT_FALSE(CGlobalManager::GetFileVersion(version, "/bin/true"));
  EXPECT_EQ(version, "");
}

TEST(GlobalManager, KnowsTheFoldersAndRetiresFilesUnderATimeStamp) {
  tvxtest::TempHome home;
  plat::FakeClock clock({2026, 3, 4, 5, 6, 7, 8, 3});
  CGlobalManager& gm = _GetGlobalManager();
  gm.SetClock(clock);
  ASSERT_TRUE(gm.Initialize());
  EXPECT_EQ(gm.GetModuleDir(), home.path() + "/");
  EXPECT_EQ(gm.GetUnzipDir(), home.path() + "/backup/unzip/");
  EXPECT_EQ(gm.GetDownloadDir(), home.path() + "/backup/download/");
  EXPECT_TRUE(std::filesystem::is_directory(gm.GetUnzipDir()));
  EXPECT_TRUE(std::filesystem::is_directory(gm.GetDownloadDir()));
  EXPECT_EQ(gm.TimeStamp(), "2026-03-04_05-06-07");

  home.write("backup/unzip/ComExtract.ini", "list");
  home.write("backup/unzip/2026-03-04_05-06-07.ComExtract.ini", "retired earlier");
  RenameWithTimestamp(gm.GetUnzipDir(), "ComExtract.ini");
  EXPECT_FALSE(std::filesystem::exists(home.file("backup/unzip/ComExtract.ini")));
  EXPECT_EQ(home.read("backup/unzip/2026-03-04_05-06-07.ComExtract.ini"), "list");
  gm.SetClock(plat::SystemClock());
}
