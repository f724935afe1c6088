/*
 * Checks CGlobalManager's piece-by-piece version comparison, SplitString and reading a file's
 * version. It also checks the folder layout Initialize builds under a temporary home and the
 * clock-made timestamp used to rename files. The three module-file passes are checked for the
 * outcome each one reports and the errno a failed step leaves.
 */
#include "net/programfiles/GlobalManager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "net/programfiles/StagedFile.h"
#include "tests/support/fixtures/TempHome.h"

using namespace net;

// Piece counts must match: a differing count, an empty version or an empty separator give no
// order. Spaces around pieces are ignored, and pieces compare as numbers, so 10 is newer than 8.
TEST(GlobalManager, ComparesVersionsPieceByPieceAsNumbers) {
  const struct {
    const char *a, *b, *separator;
    std::optional<VersionOrder> order;
  } cases[] = {
      {"1, 0, 3, 10", "1, 0, 3, 8", ",", VersionOrder::kNewer},  // numbers, not text
      {"1, 0, 3, 8", "1, 0, 3, 8", ",", VersionOrder::kSame},
      {"1,0,3,7", " 1, 0, 3, 8 ", ",", VersionOrder::kOlder},
      {"2, 0", "1, 9", ",", VersionOrder::kNewer},
      {"1, 0", "1, 0, 0", ",", std::nullopt},
      {"", "1, 0", ",", std::nullopt},
      {"1, 0", "1, 0", "", std::nullopt},
      {"1.0.3.8", "1.0.3.9", ".", VersionOrder::kOlder},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CGlobalManager::DoCompareFileVersion(c.a, c.b, c.separator), c.order) << c.a << " | " << c.b;
  std::vector<std::string> pieces;
  // A trailing separator yields a last, empty piece; empty input returns false and leaves the
  // output empty.
  EXPECT_TRUE(SplitString(",", "a,b,", pieces));
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", ""}));
  EXPECT_FALSE(SplitString(",", "", pieces));
  EXPECT_TRUE(pieces.empty());

  // Preset so the test sees it replaced: success yields the comma-space form, failure empties it.
  std::string version = "stale";
  EXPECT_TRUE(CGlobalManager::GetFileVersion(version, TVX_TEST_HELPER));
  EXPECT_EQ(version, "1, 2, 3, 4");
  EXPECT_FALSE(CGlobalManager::GetFileVersion(version, "/bin/true"));
  EXPECT_EQ(version, "");
}

// The clock is handed in so TimeStamp is fixed; the stamp is the first six fields, zero-padded, as
// year-month-day_hour-minute-second.
TEST(GlobalManager, KnowsTheFoldersAndRetiresFilesUnderATimeStamp) {
  tvxtest::TempHome home;
  plat::FakeClock clock({2026, 3, 4, 5, 6, 7, 8, 3});
  CGlobalManager gm(clock);
  ASSERT_TRUE(gm.Initialize());
  // Every folder hangs off the module folder, here the temporary home. FolderText adds the
  // trailing slash, and Initialize creates the unzip and download folders.
  EXPECT_EQ(gm.GetModuleDir(), home.path());
  EXPECT_EQ(gm.GetBackupDir(), home.path() + "/backup");
  EXPECT_EQ(gm.GetUnzipDir(), home.path() + "/backup/unzip");
  EXPECT_EQ(gm.GetDownloadDir(), home.path() + "/backup/download");
  EXPECT_EQ(FolderText(gm.GetUnzipDir()), home.path() + "/backup/unzip/");
  EXPECT_TRUE(std::filesystem::is_directory(gm.GetUnzipDir()));
  EXPECT_TRUE(std::filesystem::is_directory(gm.GetDownloadDir()));
  EXPECT_EQ(gm.TimeStamp(), "2026-03-04_05-06-07");

  // A file already under the stamped name is overwritten: the renamed file's content wins.
  home.write("backup/unzip/ComExtract.ini", "list");
  home.write("backup/unzip/2026-03-04_05-06-07.ComExtract.ini", "retired earlier");
  gm.RenameWithTimestamp(gm.GetUnzipDir(), "ComExtract.ini");
  EXPECT_FALSE(std::filesystem::exists(home.file("backup/unzip/ComExtract.ini")));
  EXPECT_EQ(home.read("backup/unzip/2026-03-04_05-06-07.ComExtract.ini"), "list");
}

// Each file pass says how it ended, each outcome in words of its own: a folder not given changes nothing,
// and a step that fails leaves the system's error number in errno.
TEST(GlobalManager, TheFilePassesNameTheirOutcomes) {
  tvxtest::TempHome home;
  CGlobalManager gm;
  ASSERT_TRUE(gm.Initialize());
  home.write("tarvenix", "current");
  const std::vector<std::string> names = {"tarvenix"};
  const std::filesystem::path missing = home.file("no/such/folder");
  // Cases run in order on the same gm and home; only the full keep writes the backup checked
  // below.
  const struct {
    const char* pass;
    std::function<FilePass()> run;
    FilePass outcome;
    int error;
  } cases[] = {
      {"keep, no module folder", [&] { return gm.KeepCurrentModuleFiles("", names, gm.GetBackupDir(), "s"); },
       FilePass::kNoFolder, 0},
      {"keep, no backup folder", [&] { return gm.KeepCurrentModuleFiles(gm.GetModuleDir(), names, "", "s"); },
       FilePass::kNoFolder, 0},
      {"keep into a folder that is not there",
       [&] { return gm.KeepCurrentModuleFiles(gm.GetModuleDir(), names, missing, "s"); },
       FilePass::kStepFailed, ENOENT},
      {"keep", [&] { return gm.KeepCurrentModuleFiles(gm.GetModuleDir(), names, gm.GetBackupDir(), "s"); },
       FilePass::kDone, 0},
      {"copy, no module folder", [&] { return gm.CopyNewModuleFiles(names, {}, ""); }, FilePass::kNoFolder,
       0},
      {"copy without its staged file", [&] { return gm.CopyNewModuleFiles(names, {}, gm.GetModuleDir()); },
       FilePass::kStepFailed, EINVAL},
      {"replace, no module folder", [&] { return gm.ReplaceModuleFiles(names, ""); }, FilePass::kNoFolder, 0},
      {"replace, nothing beside", [&] { return gm.ReplaceModuleFiles(names, gm.GetModuleDir()); },
       FilePass::kDone, 0},
  };
  for (const auto& c : cases) {
    // Cleared so a leftover errno cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(c.run(), c.outcome) << c.pass;
    if (c.error != 0) {
      EXPECT_EQ(errno, c.error) << c.pass;
    }
  }
  EXPECT_EQ(home.read("tarvenix"), "current");
  // The kept copy is named "Tarvenix." + suffix + "_" + file name, here with suffix s.
  EXPECT_EQ(home.read("backup/Tarvenix.s_tarvenix"), "current");
  std::set<std::string_view> texts;
  for (const FilePass outcome : {FilePass::kDone, FilePass::kNoFolder, FilePass::kStepFailed})
    texts.insert(FilePassText(outcome));
  // Three distinct texts, one for each outcome.
  EXPECT_EQ(texts.size(), 3u);
}
