// The notes row of the diagnosis page: the file beside the resident program's unsent store
// (tarvenix-withdrawn.db) as the program needs it, a database file of this user's that it can read whole.
// Each way it can fail is named with its remedy, which names the file.
#include "diagnosis/UnsentNotesCheck.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "diagnosis/CheckMessages.h"
#include "tests/diagnosis/DiagFixture.h"

using namespace diag;

namespace {

// A notes database of `notes` rows, as the resident program writes it.
void WriteNotes(const std::string& path, int notes) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql =
      "CREATE TABLE DUR_PRSC_WITHDRAWN (PRSC_KEY TEXT, PAT_JUMIN_NO TEXT, PRSC_GRANT_NO TEXT, CRE_YMD_HMS "
      "DATE);"
      "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
      std::to_string(notes) + ") INSERT INTO DUR_PRSC_WITHDRAWN (PAT_JUMIN_NO) SELECT 'J' || x FROM n;";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST(UnsentNotesCheck, EachWayTheNotesCannotBeReadIsNamedWithItsRemedy) {
  using P = NotesProblem;
  const bool root = ::geteuid() == 0;
  const struct {
    const char* what;
    std::function<void(const std::string& path)> make;
    P problem;
    bool runs;  // a permission the superuser passes is only tried by another user
  } cases[] = {
      {"no notes file", [](const std::string&) {}, P::kNone, true},
      {"an empty file the program left", [](const std::string& path) { std::ofstream{path}; }, P::kNone,
       true},
      {"notes as the program writes them", [](const std::string& path) { WriteNotes(path, 2000); }, P::kNone,
       true},
      {"a folder in its place", [](const std::string& path) { std::filesystem::create_directory(path); },
       P::kNotAFile, true},
      {"damaged", [](const std::string& path) { std::ofstream(path) << std::string(4096, 'x'); }, P::kDamaged,
       true},
      {"cut short",
       [](const std::string& path) {
         WriteNotes(path, 2000);
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
       },
       P::kCutShort, true},
      {"not readable by this user",
       [](const std::string& path) {
         WriteNotes(path, 1);
         std::filesystem::permissions(path, std::filesystem::perms::none);
       },
       P::kNotReadable, !root},
      {"another user's",
       [](const std::string& path) {
         WriteNotes(path, 1);
         ASSERT_EQ(::chown(path.c_str(), 1, 1), 0);
       },
       P::kOtherOwner, root},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.runs)
      continue;
    diagtest::TempInstall install;
    const std::string path = install.folder() + "/" + kUnsentNotesFile;
    c.make(path);
    const int code = CheckUnsentNotes(install.Load());
    EXPECT_EQ(code, static_cast<int>(c.problem));
    EXPECT_EQ(CheckVerdict(kUnsentNotesRow, code), c.problem == P::kNone ? u"정상" : u"실패");
    const std::u16string text = CheckRowMessage(kUnsentNotesRow, code);
    if (c.problem == P::kNone) {
      EXPECT_EQ(text, u"점검 성공");
      continue;
    }
    EXPECT_NE(text.find(u"tarvenix-withdrawn.db"), std::u16string::npos) << "the remedy names the file";
    EXPECT_NE(text.find(u"[대처방법]"), std::u16string::npos);
  }
  EXPECT_EQ(CheckRowLabels()[kUnsentNotesRow], u"DUR 미전송자료 철회기록");
}

}  // namespace
