#include "platform/IniFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "tests/support/TempHome.h"

using namespace plat;

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  tvxtest::TempHome home_;
  std::string ini_ = home_.file("test.ini");
};

const char kSample[] =
    "; comment line\r\n"
    "[Server]\r\n"
    "Host1 = sync.example \r\n"
    "Port1=9203\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Twice=\"\"a\"\"\r\n"
    "Empty=\r\n"
    "Blank=   \r\n"
    "Eq=a=b\r\n"
    "Name=\xC8\xAB\xB1\xE6\xB5\xBF\r\n"  // 홍길동 in CP949
    "Dup=first\r\n"
    "Dup=second\r\n"
    "[ Option ]\r\n"
    "Num=12abc\r\n"
    "Neg=-42\r\n"
    "Plus=+7\r\n"
    "Text=abc\r\n"
    "Spaced=  15  \r\n"
    "QuotedNum=\"33\"\r\n"
    "Huge=99999999999999999999999\r\n"
    "[server]\r\n"
    "Late=hidden by the first section\r\n";

TEST_F(IniFileTest, ReadsStringsWithProfileSemantics) {
  home_.write("test.ini", kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Server", "Host1", "sync.example"},  // blanks around key and value
      {"SERVER", "host1", "sync.example"},  // names are case-insensitive
      {" Server ", " Host1 ", "sync.example"},
      {"Server", "Port1", "9203"},
      {"Server", "Quoted", "  padded  "},  // one pair of quotes stripped, blanks inside kept
      {"Server", "Single", "x"},
      {"Server", "Half", "\"open"},  // an unmatched quote stays
      {"Server", "Twice", "\"a\""},  // only one pair goes
      {"Server", "Empty", ""},       // present but empty: no default
      {"Server", "Blank", ""},
      {"Server", "Eq", "a=b"},       // only the first '=' separates
      {"Server", "Name", "홍길동"},  // CP949 bytes come back as UTF-8
      {"Server", "Dup", "first"},
      {"Option", "Num", "12abc"},
      {"Server", "Late", "DEF"},  // only the first section of a name counts
      {"Server", "Missing", "DEF"},
      {"Nowhere", "Host1", "DEF"},
      {"Server", "; comment line", "DEF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetProfileString(ini_, c.section, c.key, "DEF"), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(GetProfileString(home_.file("absent.ini"), "Server", "Host1", "DEF"), "DEF");
}

TEST_F(IniFileTest, ReadsIntegersFromLeadingDigits) {
  home_.write("test.ini", kSample);
  struct Case {
    const char* key;
    long expected;
  } cases[] = {
      {"Num", 12},    {"Neg", -42},      {"Plus", 7},        {"Text", 0},
      {"Spaced", 15}, {"QuotedNum", 33}, {"Huge", LONG_MAX}, {"Missing", -5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetProfileInt(ini_, "option", c.key, -5), c.expected) << c.key;
  EXPECT_EQ(GetProfileInt(ini_, "Server", "Empty", -5), 0);  // empty is present, so 0 and not the default
  EXPECT_EQ(GetProfileInt(home_.file("absent.ini"), "Option", "Num", 3), 3);
}

TEST_F(IniFileTest, WriteChangesOnlyTheTargetLine) {
  home_.write("test.ini", kSample);
  ASSERT_TRUE(WriteProfileString(ini_, "server", "PORT1", "9999"));
  std::string expected = kSample;
  expected.replace(expected.find("Port1=9203"), 10, "Port1=9999");
  EXPECT_EQ(home_.read("test.ini"), expected);

  ASSERT_TRUE(WriteProfileString(ini_, "Server", "Host1", "new"));
  expected.replace(expected.find("Host1 = sync.example "), 21, "Host1 =new");
  EXPECT_EQ(home_.read("test.ini"), expected);
}

TEST_F(IniFileTest, WriteAddsKeysAndSectionsInPlace) {
  home_.write("test.ini", "[A]\nx=1\n\n[B]\ny=2");  // LF endings, no final line end
  ASSERT_TRUE(WriteProfileString(ini_, "a", "z", "3"));
  EXPECT_EQ(home_.read("test.ini"), "[A]\nx=1\nz=3\n\n[B]\ny=2");
  ASSERT_TRUE(WriteProfileString(ini_, "B", "w", "4"));
  EXPECT_EQ(home_.read("test.ini"), "[A]\nx=1\nz=3\n\n[B]\ny=2\nw=4\n");
  ASSERT_TRUE(WriteProfileString(ini_, "C", "v", "이름"));
  EXPECT_EQ(home_.read("test.ini"), "[A]\nx=1\nz=3\n\n[B]\ny=2\nw=4\n[C]\nv=\xC0\xCC\xB8\xA7\n");
  EXPECT_EQ(GetProfileString(ini_, "c", "V", ""), "이름");
}

TEST_F(IniFileTest, WriteCreatesAMissingFileWithWindowsLineEnds) {
  ASSERT_TRUE(WriteProfileString(ini_, "SyncDB", "AdminCode", "12345678"));
  EXPECT_EQ(home_.read("test.ini"), "[SyncDB]\r\nAdminCode=12345678\r\n");
  // A folder that does not exist is not created.
  EXPECT_FALSE(WriteProfileString(home_.file("no/such/dir.ini"), "A", "b", "c"));
}

TEST_F(IniFileTest, WriteRefusesTextsThatWouldBreakTheFile) {
  home_.write("test.ini", kSample);
  struct Case {
    std::string section, key, value;
  } cases[] = {
      {"Server", "Host1", "a\r\nHost2=evil"},
      {"Server", "Host1", "a\nb"},
      {"Server", "Ho\rst1", "a"},
      {"Ser\nver", "Host1", "a"},
      {"Server", "", "a"},
      {"Server", "a=b", "c"},
      {"Ser]ver", "k", "c"},
      {"Server", "[k", "c"},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(WriteProfileString(ini_, c.section, c.key, c.value)) << c.section << "/" << c.key;
  EXPECT_EQ(home_.read("test.ini"), kSample);
}

// A section or key name with no CP949 form would be written as '?', never be found again and be
// appended anew on every write: it is refused. A value without one is written as '?' (as Windows does).
TEST_F(IniFileTest, WriteRefusesNamesWithoutACp949Form) {
  home_.write("test.ini", "[A]\r\nx=1\r\n");
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(WriteProfileString(ini_, "A", "key\xF0\x9F\x98\x80", "1"));  // an emoji
    EXPECT_FALSE(WriteProfileString(ini_, "\xF0\x9F\x98\x80", "x", "1"));
    EXPECT_FALSE(WriteProfileString(ini_, "A", "bad\xFFutf8", "1"));
  }
  EXPECT_EQ(home_.read("test.ini"), "[A]\r\nx=1\r\n");
  EXPECT_TRUE(WriteProfileString(ini_, "A", "키", "\xF0\x9F\x98\x80"));
  EXPECT_EQ(GetProfileString(ini_, "A", "키", ""), "?");
}

TEST_F(IniFileTest, WriteKeepsTheFileModeAndLeavesNoTemporaryFiles) {
  home_.write("test.ini", "[A]\r\nx=1\r\n");
  ASSERT_EQ(chmod(ini_.c_str(), 0600), 0);
  ASSERT_TRUE(WriteProfileString(ini_, "A", "x", "2"));
  struct stat st {};
  ASSERT_EQ(stat(ini_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(home_.read("test.ini"), "[A]\r\nx=2\r\n");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(home_.path()))
    files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(IniFileTest, WriteThroughASymbolicLinkChangesTheTargetAndKeepsTheLink) {
  const std::string target = home_.write("real/test.ini", "[A]\r\nx=1\r\n");
  std::filesystem::create_symlink(target, ini_);
  ASSERT_TRUE(WriteProfileString(ini_, "A", "x", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(ini_));
  EXPECT_EQ(home_.read("real/test.ini"), "[A]\r\nx=2\r\n");
}

TEST_F(IniFileTest, DeleteRemovesOnlyThatKey) {
  home_.write("test.ini", "[A]\r\nx=1\r\ny=2\r\n[B]\r\nx=3\r\n");
  EXPECT_TRUE(DeleteProfileKey(ini_, "a", "X"));
  EXPECT_EQ(home_.read("test.ini"), "[A]\r\ny=2\r\n[B]\r\nx=3\r\n");
  EXPECT_TRUE(DeleteProfileKey(ini_, "A", "missing"));
  EXPECT_TRUE(DeleteProfileKey(ini_, "Z", "x"));
  EXPECT_TRUE(DeleteProfileKey(home_.file("absent.ini"), "A", "x"));
  EXPECT_EQ(home_.read("test.ini"), "[A]\r\ny=2\r\n[B]\r\nx=3\r\n");
}

TEST_F(IniFileTest, ListsSectionsAndKeysInFileOrder) {
  home_.write("test.ini", kSample);
  EXPECT_EQ(GetProfileSections(ini_), (std::vector<std::string>{"Server", "Option"}));
  EXPECT_EQ(GetProfileKeys(ini_, "OPTION"),
            (std::vector<std::string>{"Num", "Neg", "Plus", "Text", "Spaced", "QuotedNum", "Huge"}));
  EXPECT_EQ(GetProfileKeys(ini_, "Server").size(), 11u);  // "Dup" once
  EXPECT_TRUE(GetProfileKeys(ini_, "Nowhere").empty());
  EXPECT_TRUE(GetProfileSections(home_.file("absent.ini")).empty());
}

// Reads never answer from an older state of the file, whatever changed it since the last read.
TEST_F(IniFileTest, ReadsTheFileAsItIsAfterEveryKindOfChange) {
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* expected;
  } cases[] = {
      {"written through the profile functions",
       [this] { ASSERT_TRUE(WriteProfileString(ini_, "A", "x", "2")); }, "2"},
      {"rewritten in place with another size", [this] { home_.write("test.ini", "[A]\r\nx=22\r\n"); }, "22"},
      {"replaced by a file of the same size and times",
       [this] {
         struct stat old {};
         ASSERT_EQ(stat(ini_.c_str(), &old), 0);
         const std::string other = home_.write("other.ini", "[A]\r\nx=3\r\n");
         const timespec times[2] = {old.st_atim, old.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
         std::filesystem::rename(other, ini_);
       },
       "3"},
      {"removed", [this] { std::filesystem::remove(ini_); }, "gone"},
      // Within the same tick of the file clock: the same size, inode and times as the state read.
      {"rewritten in place at once with the same size", [this] { home_.write("test.ini", "[A]\r\nx=4\r\n"); },
       "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    home_.write("test.ini", "[A]\r\nx=1\r\n");
    ASSERT_EQ(GetProfileString(ini_, "A", "x", "gone"), "1");
    c.change();
    EXPECT_EQ(GetProfileString(ini_, "A", "x", "gone"), c.expected);
    EXPECT_EQ(GetProfileKeys(ini_, "A").empty(), std::string(c.expected) == "gone");
  }
}

// Readers on several threads while the file is written: each read gives a value the file held.
TEST_F(IniFileTest, ReadsOnSeveralThreadsWhileTheFileIsWritten) {
  home_.write("test.ini", "[A]\r\nx=0\r\n");
  std::atomic<bool> done{false};
  std::atomic<int> strange{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!done) {
        const long value = GetProfileInt(ini_, "A", "x", -1);
        if (value < 0 || value > 20)
          ++strange;
      }
    });
  }
  // Not an ASSERT: the readers are joined whatever a write gives.
  for (int i = 1; i <= 20; ++i)
    EXPECT_TRUE(WriteProfileString(ini_, "A", "x", std::to_string(i)));
  done = true;
  for (std::thread& reader : readers)
    reader.join();
  EXPECT_EQ(strange, 0);
  EXPECT_EQ(GetProfileInt(ini_, "A", "x", -1), 20);
}

}  // namespace
