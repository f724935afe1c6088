#include "platform/files/IniFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/files/FileState.h"
#include "platform/text/Text.h"
#include "tests/support/fixtures/TempHome.h"

using namespace plat;

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  tvxtest::TempHome m_home;
  std::string m_ini = m_home.file("test.ini");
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
  m_home.write("test.ini", kSample);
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
    EXPECT_EQ(GetProfileString(m_ini, c.section, c.key, "DEF"), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(GetProfileString(m_home.file("absent.ini"), "Server", "Host1", "DEF"), "DEF");
}

TEST_F(IniFileTest, ReadsIntegersFromLeadingDigits) {
  m_home.write("test.ini", kSample);
  struct Case {
    const char* key;
    long expected;
  } cases[] = {
      {"Num", 12},    {"Neg", -42},      {"Plus", 7},        {"Text", 0},
      {"Spaced", 15}, {"QuotedNum", 33}, {"Huge", LONG_MAX}, {"Missing", -5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetProfileInt(m_ini, "option", c.key, -5), c.expected) << c.key;
  EXPECT_EQ(GetProfileInt(m_ini, "Server", "Empty", -5), 0);  // empty is present, so 0 and not the default
  EXPECT_EQ(GetProfileInt(m_home.file("absent.ini"), "Option", "Num", 3), 3);
}

// A file's keys as they are read, whether it is the CP949 the program writes or the UTF-8 an
// administrator's editor writes (with or without a byte order mark): the same entries, and written into a
// program's file they read back as they were meant. Short texts can be well-formed in both encodings
// ("천호" in CP949 is "õȣ" in UTF-8, and in UTF-8 "泥쒗샇" in CP949): each still reads as written.
TEST_F(IniFileTest, ReadsEveryKeyOfACp949OrUtf8File) {
  const std::vector<ProfileEntry> expected = {{"Option", "SupportTel", "전산실 02-123-4567"},
                                              {"Option", "Plain", "ascii"},
                                              {"Server", "Host2", "dur.clinic.example"}};
  const std::string tail =
      "Plain=ascii\r\nsupporttel=a later one\r\n[Server]\r\nHost2=dur.clinic.example\r\n"
      "[option]\r\nLate=of a section named twice\r\n";
  const struct {
    const char* what;
    std::string bytes;
    std::vector<ProfileEntry> entries;
  } cases[] = {
      {"CP949", "[Option]\r\nSupportTel=\xC0\xFC\xBB\xEA\xBD\xC7 02-123-4567\r\n" + tail, expected},
      {"UTF-8", "[Option]\r\nSupportTel=전산실 02-123-4567\r\n" + tail, expected},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF[Option]\r\nSupportTel=전산실 02-123-4567\r\n" + tail,
       expected},
      {"UTF-8 names and a character without a CP949 form",
       "[Option]\nSupportTel=☃ 전산실\n담당=김\n",
       {{"Option", "SupportTel", "☃ 전산실"}, {"Option", "담당", "김"}}},
      {"CP949 that is well-formed UTF-8 too",
       "[Option]\r\nSupportTel=\xC3\xB5\xC8\xA3 02-123-4567\r\n",
       {{"Option", "SupportTel", "천호 02-123-4567"}}},
      {"CP949 of one syllable that is well-formed UTF-8 too",
       "[Option]\r\n\xC8\xAB=\xC8\xB2\r\n",
       {{"Option", "홍", "황"}}},
      {"UTF-8 that is well-formed CP949 too",
       "[Option]\r\nSupportTel=천호 02-123-4567\r\n병원=치과\r\n",
       {{"Option", "SupportTel", "천호 02-123-4567"}, {"Option", "병원", "치과"}}},
      {"ASCII", "[A]\nx=1\n", {{"A", "x", "1"}}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    m_home.write("preset.ini", c.bytes);
    const std::vector<ProfileEntry> entries = ReadProfileEntries(m_home.file("preset.ini"));
    ASSERT_EQ(entries.size(), c.entries.size()) << c.what;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].section, c.entries[i].section) << c.what;
      EXPECT_EQ(entries[i].key, c.entries[i].key) << c.what;
      EXPECT_EQ(entries[i].value, c.entries[i].value) << c.what;
      // The program's file is CP949: a character without a CP949 form is written as '?'.
      ASSERT_TRUE(WriteProfileString(m_ini, entries[i].section, entries[i].key, entries[i].value));
      EXPECT_EQ(GetProfileString(m_ini, entries[i].section, entries[i].key, "DEF"),
                Cp949ToUtf8(Utf8ToCp949(c.entries[i].value)))
          << c.what;
    }
  }
  EXPECT_TRUE(ReadProfileEntries(m_home.file("absent.ini")).empty());
}

// A settings file an editor saved in UTF-8, with a byte order mark or without, reads whole through every
// profile function (the first section too, Korean values as written), and a written value goes into the
// file in its own encoding, the mark kept. A UTF-8 file without a mark that a written value would leave
// reading as CP949 (a character of two UTF-8 bytes beside short Hangul) gets the mark.
TEST_F(IniFileTest, ReadsAndWritesAFileInItsOwnEncoding) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string cp949Path = "/home/\xC8\xAB\xB1\xE6\xB5\xBF/signCert.der";  // 홍길동 in CP949
  auto file = [](const std::string& path, const std::string& holder) {
    return "[Server]\r\nHost1=sync.example\r\nPort1=9203\r\n[Option]\r\nComCertPath=" + path +
           "\r\nHolder=" + holder + "\r\n";
  };
  const struct {
    const char* what;
    std::string bytes;
    std::string written;  // after Host1=other, Holder=김철수 and a new [Log] Log=1
  } cases[] = {
      {"CP949", file(cp949Path, "x"),
       "[Server]\r\nHost1=other\r\nPort1=9203\r\n[Option]\r\nComCertPath=" + cp949Path +
           "\r\nHolder=\xB1\xE8\xC3\xB6\xBC\xF6\r\n[Log]\r\nLog=1\r\n"},
      {"UTF-8 with a byte order mark", mark + file("/home/홍길동/signCert.der", "x"),
       mark + "[Server]\r\nHost1=other\r\nPort1=9203\r\n[Option]\r\nComCertPath=/home/홍길동/signCert.der"
              "\r\nHolder=김철수\r\n[Log]\r\nLog=1\r\n"},
      {"UTF-8", file("/home/홍길동/signCert.der", "x"),
       "[Server]\r\nHost1=other\r\nPort1=9203\r\n[Option]\r\nComCertPath=/home/홍길동/signCert.der"
       "\r\nHolder=김철수\r\n[Log]\r\nLog=1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_home.write("test.ini", c.bytes);
    EXPECT_EQ(GetProfileString(m_ini, "Server", "Host1", "DEF"), "sync.example");
    EXPECT_EQ(GetProfileInt(m_ini, "Server", "Port1", -1), 9203);
    EXPECT_EQ(GetProfileString(m_ini, "Option", "ComCertPath", "DEF"), "/home/홍길동/signCert.der");
    EXPECT_EQ(GetProfileSections(m_ini), (std::vector<std::string>{"Server", "Option"}));
    EXPECT_EQ(GetProfileKeys(m_ini, "Server"), (std::vector<std::string>{"Host1", "Port1"}));
    ASSERT_TRUE(WriteProfileString(m_ini, "Server", "Host1", "other"));
    ASSERT_TRUE(WriteProfileString(m_ini, "Option", "Holder", "김철수"));
    ASSERT_TRUE(WriteProfileString(m_ini, "Log", "Log", "1"));
    EXPECT_EQ(m_home.read("test.ini"), c.written);
    EXPECT_EQ(GetProfileString(m_ini, "Option", "Holder", "DEF"), "김철수");
    ASSERT_TRUE(DeleteProfileKey(m_ini, "Log", "Log"));
    EXPECT_EQ(m_home.read("test.ini").substr(0, 3) == mark, c.written.substr(0, 3) == mark);
  }

  // Either way a file would come to read in the other encoding, it gets the mark and stays as written.
  const struct {
    const char* what;
    std::string before;
    const char* value;
    std::string after;
  } turns[] = {
      {"UTF-8 given a character of two bytes", "[A]\nx=천호\n", "café", mark + "[A]\nx=천호\ny=café\n"},
      // "胥갂" in CP949 (E0 A1 81 41) is well-formed UTF-8 too, without a character of two bytes.
      {"CP949 given a hanja first", "[A]\nx=1\n", "胥갂", mark + "[A]\nx=1\ny=胥갂\n"},
  };
  for (const auto& t : turns) {
    SCOPED_TRACE(t.what);
    m_home.write("test.ini", t.before);
    const std::string x = GetProfileString(m_ini, "A", "x", "DEF");
    ASSERT_TRUE(WriteProfileString(m_ini, "A", "y", t.value));
    EXPECT_EQ(m_home.read("test.ini"), t.after);
    EXPECT_EQ(GetProfileString(m_ini, "A", "x", "DEF"), x);
    EXPECT_EQ(GetProfileString(m_ini, "A", "y", "DEF"), t.value);
  }
}

TEST_F(IniFileTest, WriteChangesOnlyTheTargetLine) {
  m_home.write("test.ini", kSample);
  ASSERT_TRUE(WriteProfileString(m_ini, "server", "PORT1", "9999"));
  std::string expected = kSample;
  expected.replace(expected.find("Port1=9203"), 10, "Port1=9999");
  EXPECT_EQ(m_home.read("test.ini"), expected);

  ASSERT_TRUE(WriteProfileString(m_ini, "Server", "Host1", "new"));
  expected.replace(expected.find("Host1 = sync.example "), 21, "Host1 =new");
  EXPECT_EQ(m_home.read("test.ini"), expected);
}

TEST_F(IniFileTest, WriteAddsKeysAndSectionsInPlace) {
  m_home.write("test.ini", "[A]\nx=1\n\n[B]\ny=2");  // LF endings, no final line end
  ASSERT_TRUE(WriteProfileString(m_ini, "a", "z", "3"));
  EXPECT_EQ(m_home.read("test.ini"), "[A]\nx=1\nz=3\n\n[B]\ny=2");
  ASSERT_TRUE(WriteProfileString(m_ini, "B", "w", "4"));
  EXPECT_EQ(m_home.read("test.ini"), "[A]\nx=1\nz=3\n\n[B]\ny=2\nw=4\n");
  ASSERT_TRUE(WriteProfileString(m_ini, "C", "v", "이름"));
  EXPECT_EQ(m_home.read("test.ini"), "[A]\nx=1\nz=3\n\n[B]\ny=2\nw=4\n[C]\nv=\xC0\xCC\xB8\xA7\n");
  EXPECT_EQ(GetProfileString(m_ini, "c", "V", ""), "이름");
}

TEST_F(IniFileTest, WriteCreatesAMissingFileWithWindowsLineEnds) {
  ASSERT_TRUE(WriteProfileString(m_ini, "SyncDB", "AdminCode", "12345678"));
  EXPECT_EQ(m_home.read("test.ini"), "[SyncDB]\r\nAdminCode=12345678\r\n");
  // A folder that does not exist is not created.
  EXPECT_FALSE(WriteProfileString(m_home.file("no/such/dir.ini"), "A", "b", "c"));
}

TEST_F(IniFileTest, WriteRefusesTextsThatWouldBreakTheFile) {
  m_home.write("test.ini", kSample);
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
    EXPECT_FALSE(WriteProfileString(m_ini, c.section, c.key, c.value)) << c.section << "/" << c.key;
  EXPECT_EQ(m_home.read("test.ini"), kSample);
}

// A section or key name with no CP949 form would be written as '?', never be found again and be
// appended anew on every write: it is refused. A value without one is written as '?' (as Windows does).
TEST_F(IniFileTest, WriteRefusesNamesWithoutACp949Form) {
  m_home.write("test.ini", "[A]\r\nx=1\r\n");
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(WriteProfileString(m_ini, "A", "key\xF0\x9F\x98\x80", "1"));  // an emoji
    EXPECT_FALSE(WriteProfileString(m_ini, "\xF0\x9F\x98\x80", "x", "1"));
    EXPECT_FALSE(WriteProfileString(m_ini, "A", "bad\xFFutf8", "1"));
  }
  EXPECT_EQ(m_home.read("test.ini"), "[A]\r\nx=1\r\n");
  EXPECT_TRUE(WriteProfileString(m_ini, "A", "키", "\xF0\x9F\x98\x80"));
  EXPECT_EQ(GetProfileString(m_ini, "A", "키", ""), "?");
}

TEST_F(IniFileTest, WriteKeepsTheFileModeAndLeavesNoTemporaryFiles) {
  m_home.write("test.ini", "[A]\r\nx=1\r\n");
  ASSERT_EQ(chmod(m_ini.c_str(), 0600), 0);
  ASSERT_TRUE(WriteProfileString(m_ini, "A", "x", "2"));
  struct stat st {};
  ASSERT_EQ(stat(m_ini.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(m_home.read("test.ini"), "[A]\r\nx=2\r\n");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(m_home.path()))
    files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(IniFileTest, WriteThroughASymbolicLinkChangesTheTargetAndKeepsTheLink) {
  const std::string target = m_home.write("real/test.ini", "[A]\r\nx=1\r\n");
  std::filesystem::create_symlink(target, m_ini);
  ASSERT_TRUE(WriteProfileString(m_ini, "A", "x", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(m_ini));
  EXPECT_EQ(m_home.read("real/test.ini"), "[A]\r\nx=2\r\n");
}

TEST_F(IniFileTest, DeleteRemovesOnlyThatKey) {
  m_home.write("test.ini", "[A]\r\nx=1\r\ny=2\r\n[B]\r\nx=3\r\n");
  EXPECT_TRUE(DeleteProfileKey(m_ini, "a", "X"));
  EXPECT_EQ(m_home.read("test.ini"), "[A]\r\ny=2\r\n[B]\r\nx=3\r\n");
  EXPECT_TRUE(DeleteProfileKey(m_ini, "A", "missing"));
  EXPECT_TRUE(DeleteProfileKey(m_ini, "Z", "x"));
  EXPECT_TRUE(DeleteProfileKey(m_home.file("absent.ini"), "A", "x"));
  EXPECT_EQ(m_home.read("test.ini"), "[A]\r\ny=2\r\n[B]\r\nx=3\r\n");
}

TEST_F(IniFileTest, ListsSectionsAndKeysInFileOrder) {
  m_home.write("test.ini", kSample);
  EXPECT_EQ(GetProfileSections(m_ini), (std::vector<std::string>{"Server", "Option"}));
  EXPECT_EQ(GetProfileKeys(m_ini, "OPTION"),
            (std::vector<std::string>{"Num", "Neg", "Plus", "Text", "Spaced", "QuotedNum", "Huge"}));
  EXPECT_EQ(GetProfileKeys(m_ini, "Server").size(), 11u);  // "Dup" once
  EXPECT_TRUE(GetProfileKeys(m_ini, "Nowhere").empty());
  EXPECT_TRUE(GetProfileSections(m_home.file("absent.ini")).empty());
}

// Reads never answer from an older state of the file, whatever changed it since the last read.
TEST_F(IniFileTest, ReadsTheFileAsItIsAfterEveryKindOfChange) {
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* expected;
  } cases[] = {
      {"written through the profile functions",
       [this] { ASSERT_TRUE(WriteProfileString(m_ini, "A", "x", "2")); }, "2"},
      {"rewritten in place with another size", [this] { m_home.write("test.ini", "[A]\r\nx=22\r\n"); }, "22"},
      {"replaced by a file of the same size and times",
       [this] {
         struct stat old {};
         ASSERT_EQ(stat(m_ini.c_str(), &old), 0);
         const std::string other = m_home.write("other.ini", "[A]\r\nx=3\r\n");
         const timespec times[2] = {old.st_atim, old.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
         std::filesystem::rename(other, m_ini);
       },
       "3"},
      {"removed", [this] { std::filesystem::remove(m_ini); }, "gone"},
      // Within the same tick of the file clock: the same size, inode and times as the state read.
      {"rewritten in place at once with the same size",
       [this] { m_home.write("test.ini", "[A]\r\nx=4\r\n"); }, "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_home.write("test.ini", "[A]\r\nx=1\r\n");
    ASSERT_EQ(GetProfileString(m_ini, "A", "x", "gone"), "1");
    c.change();
    EXPECT_EQ(GetProfileString(m_ini, "A", "x", "gone"), c.expected);
    EXPECT_EQ(GetProfileKeys(m_ini, "A").empty(), std::string(c.expected) == "gone");
  }
}

// Readers on several threads while the file is written: each read gives a value the file held.
TEST_F(IniFileTest, ReadsOnSeveralThreadsWhileTheFileIsWritten) {
  m_home.write("test.ini", "[A]\r\nx=0\r\n");
  std::atomic<bool> done{false};
  std::atomic<int> strange{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!done) {
        const long value = GetProfileInt(m_ini, "A", "x", -1);
        if (value < 0 || value > 20)
          ++strange;
      }
    });
  }
  // Not an ASSERT: the readers are joined whatever a write gives.
  for (int i = 1; i <= 20; ++i)
    EXPECT_TRUE(WriteProfileString(m_ini, "A", "x", std::to_string(i)));
  done = true;
  for (std::thread& reader : readers)
    reader.join();
  EXPECT_EQ(strange, 0);
  EXPECT_EQ(GetProfileInt(m_ini, "A", "x", -1), 20);
}

// A file system over the test's real files whose clock the test sets and whose times come in steps of
// `stepNs`, cut down to the step as the kernel cuts a time to its file system's. A change gets its times
// when the test says it was made (Changed); every file keeps one inode number, as a file replaced by a
// new one can get the number its predecessor freed. The profile functions use it while it exists.
class SteppedFileSystem : public FileStates {
 public:
  static constexpr int64_t kSecond = 1'000'000'000;
  // A second of the clock, even (FAT's times come in even seconds).
  static constexpr int64_t kSomeSecond = 1'700'000'000 * kSecond;

  explicit SteppedFileSystem(int64_t stepNs) : m_stepNs(stepNs) { UseFileStates(this); }
  ~SteppedFileSystem() override { UseFileStates(nullptr); }

  std::optional<FileState> Of(const std::string& path) const override {
    const std::optional<FileState> real = SystemFileStates().Of(path);
    if (!real)
      return std::nullopt;
    std::lock_guard<std::mutex> g(m_mu);
    const auto stamp = m_stamps.find(path);
    const timespec times = stamp == m_stamps.end() ? timespec{} : stamp->second;
    return FileState{1, 1, real->size, times, times};
  }
  timespec Now() const override {
    std::lock_guard<std::mutex> g(m_mu);
    return Time(m_nowNs);
  }

  void At(int64_t ns) {
    std::lock_guard<std::mutex> g(m_mu);
    m_nowNs = ns;
  }
  // `path` was changed just now.
  void Changed(const std::string& path) {
    std::lock_guard<std::mutex> g(m_mu);
    m_stamps[path] = Time(m_nowNs - m_nowNs % m_stepNs);
  }

 private:
  static timespec Time(int64_t ns) { return timespec{static_cast<time_t>(ns / kSecond), ns % kSecond}; }

  const int64_t m_stepNs;
  mutable std::mutex m_mu;
  int64_t m_nowNs = kSomeSecond;
  std::map<std::string, timespec> m_stamps;
};

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kS = SteppedFileSystem::kSomeSecond;

// A file read once and then changed by another program within the same step of its file system's times,
// with the same size: the second read sees the change.
TEST_F(IniFileTest, ReadsAChangeMadeWithinTheStepOfTheFileSystemsTimes) {
  struct Case {
    const char* fileSystem;
    int64_t stepNs;
    int64_t written, read, changed;  // clock readings
  } cases[] = {
      // The read comes most of a second after the times it finds.
      {"whole seconds (ext4 with 128-byte inodes, network shares)", SteppedFileSystem::kSecond, kS + 50 * kMs,
       kS + 950 * kMs, kS + 990 * kMs},
      {"even seconds (FAT)", 2 * SteppedFileSystem::kSecond, kS + 1500 * kMs, kS + 1950 * kMs,
       kS + 1990 * kMs},
      {"hundredths (exFAT)", 10 * kMs, kS + 123 * kMs, kS + 128 * kMs, kS + 129 * kMs},
      // The clock that stamps file times moves by ticks: no tick between the write, the read and the change.
      {"a fine clock within one tick", 1, kS + 4'123'457, kS + 4'123'457, kS + 4'123'457},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileSystem);
    SteppedFileSystem fs(c.stepNs);
    const std::string ini = m_home.file(std::string("stepped-") + std::to_string(c.stepNs) + ".ini");
    fs.At(c.written);
    ASSERT_TRUE(WriteProfileString(ini, "A", "x", "1"));
    fs.Changed(ini);
    fs.At(c.read);
    ASSERT_EQ(GetProfileString(ini, "A", "x", "gone"), "1");
    fs.At(c.changed);
    m_home.write(std::filesystem::path(ini).filename().string(), "[A]\r\nx=2\r\n");
    fs.Changed(ini);
    EXPECT_EQ(GetProfileString(ini, "A", "x", "gone"), "2");
    EXPECT_EQ(GetProfileKeys(ini, "A"), std::vector<std::string>{"x"});
  }
}

// A file whose times are a whole step old when it is read is parsed once: while its state stays, what
// was parsed answers (shown here by bytes put in behind the file system's back).
TEST_F(IniFileTest, AFileIsParsedOnceItsTimesAreAStepOld) {
  struct Case {
    const char* when;
    int64_t read;
    const char* second;  // what a read gives after the bytes were put in
  } cases[] = {
      {"just short of two seconds after whole-second times", kS + 1999 * kMs, "2"},
      {"two seconds after", kS + 2000 * kMs, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    SteppedFileSystem fs(SteppedFileSystem::kSecond);
    m_home.write("test.ini", "[A]\r\nx=1\r\n");
    fs.Changed(m_ini);
    fs.At(c.read);
    ASSERT_EQ(GetProfileString(m_ini, "A", "x", "gone"), "1");
    m_home.write("test.ini", "[A]\r\nx=2\r\n");
    EXPECT_EQ(GetProfileString(m_ini, "A", "x", "gone"), c.second);
  }
}

// Deleting a key that another program has just put in, within the same second as the last read, removes
// it: the answer is about the file as it is, not as it was read.
TEST_F(IniFileTest, DeleteRemovesAKeyPutInWithinTheSecondOfTheLastRead) {
  SteppedFileSystem fs(SteppedFileSystem::kSecond);
  fs.At(kS + 50 * kMs);
  m_home.write("test.ini", "[A]\r\nx=1\r\n");
  fs.Changed(m_ini);
  fs.At(kS + 950 * kMs);
  ASSERT_EQ(GetProfileKeys(m_ini, "A"), std::vector<std::string>{"x"});
  fs.At(kS + 990 * kMs);
  m_home.write("test.ini", "[A]\r\ny=1\r\n");
  fs.Changed(m_ini);
  EXPECT_TRUE(DeleteProfileKey(m_ini, "A", "y"));
  EXPECT_EQ(m_home.read("test.ini"), "[A]\r\n");
}

// A real file system that keeps whole seconds: ext4 with 128-byte inodes in an image file, mounted
// through a loop device. Mounting needs the superuser and loop devices; where either is missing the
// test that uses it is skipped.
class WholeSecondsFileSystem {
 public:
  explicit WholeSecondsFileSystem(const tvxtest::TempHome& home)
      : m_image(home.file("whole-seconds.img")), m_folder(home.file("whole-seconds")) {
    if (::geteuid() != 0)
      return;
    std::filesystem::create_directories(m_folder);
    { std::ofstream(m_image, std::ios::binary).close(); }
    std::filesystem::resize_file(m_image, 8 << 20);
    m_mounted = Run("mkfs.ext4", {"-q", "-F", "-I", "128", m_image}) &&
                Run("mount", {"-o", "loop", m_image, m_folder});
  }
  ~WholeSecondsFileSystem() {
    if (m_mounted)
      Run("umount", {m_folder});
  }
  bool Mounted() const { return m_mounted; }
  const std::string& Folder() const { return m_folder; }

 private:
  // posix_spawn, not QProcess: clang 14's ThreadSanitizer runtime stops at the raw clone that QProcess
  // starts its child with, and this file runs under it.
  static bool Run(const char* program, std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>(program)};
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv.data(), environ) != 0)
      return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
      if (errno != EINTR)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string m_image, m_folder;
  bool m_mounted = false;
};

// The real thing: on a file system that keeps whole seconds, a read late in a second and two writes of
// the same size right after it (the second one can give the file the inode number the first one freed).
TEST_F(IniFileTest, ReadsEveryChangeOnARealFileSystemThatKeepsWholeSeconds) {
  WholeSecondsFileSystem fs(m_home);
  if (!fs.Mounted())
    GTEST_SKIP() << "no file system with whole-second times could be mounted here";
  const std::string ini = fs.Folder() + "/test.ini";
  int withinOneSecond = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Not a wait for an outcome: the changes are put a quarter into one second of the clock.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t untilNs = (1250 * kMs - now.tv_nsec) % SteppedFileSystem::kSecond;
    const timespec pause{0, static_cast<long>(untilNs)};
    ::nanosleep(&pause, nullptr);
    ASSERT_TRUE(WriteProfileString(ini, "A", "x", "1"));
    const std::optional<FileState> first = SystemFileStates().Of(ini);
    ASSERT_EQ(GetProfileString(ini, "A", "x", "gone"), "1");
    ASSERT_TRUE(WriteProfileString(ini, "A", "x", "2"));
    ASSERT_TRUE(WriteProfileString(ini, "A", "x", "3"));
    EXPECT_EQ(GetProfileString(ini, "A", "x", "gone"), "3") << "attempt " << attempt;
    const std::optional<FileState> last = SystemFileStates().Of(ini);
    ASSERT_TRUE(first && last);
    withinOneSecond += first->changed.tv_sec == last->changed.tv_sec && last->changed.tv_nsec == 0;
  }
  EXPECT_GT(withinOneSecond, 0) << "the file system did not keep whole seconds";
}

}  // namespace
