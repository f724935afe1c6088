/*
 * Checks the package helpers. These are file MD5, the cleaning of zip item names, and UnzipAll's
 * extraction under size and count limits, past links already in the destination and with each
 * item's data checked. They also cover the times and modes UnzipAll sets and the INI extraction
 * list written and read back. The fixture builds each zip in memory, writes it to the temporary
 * home and extracts it into the unzip folder, collecting the extracted names in m_names.
 */
#include "net/updates/PackageFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "platform/files/IniFile.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/fixtures/ZipBuilder.h"

using namespace net;
using tvxtest::MakeZip;
using tvxtest::ZipEntry;
namespace fs = std::filesystem;

namespace {

class PackageTest : public ::testing::Test {
 protected:
  std::string Dest() const { return m_home.file("unzip"); }
  // Unzips `entries` into the destination folder.
  size_t Unzip(const std::vector<ZipEntry>& entries, bool& success, const UnzipLimits& limits = {}) {
    // UnzipAll replaces m_names on each call rather than adding to it, since the cases compare it
    // without clearing. It returns how many items it looked at.
    return UnzipAll(m_names, m_home.write("package.zip", MakeZip(entries)), Dest(), success, limits);
  }
  std::vector<std::string> FilesInDest() const {
    std::vector<std::string> out;
    std::error_code ec;
    // The error_code overload turns a missing folder into an empty list instead of a throw;
    // relative, sorted paths keep directory order out of comparisons.
    for (fs::recursive_directory_iterator it(Dest(), ec), end; !ec && it != end; it.increment(ec))
      out.push_back(fs::relative(it->path(), Dest()).string());
    std::sort(out.begin(), out.end());
    return out;
  }
  tvxtest::TempHome m_home;
  std::vector<std::string> m_names;
};

ZipEntry File(const std::string& name, const std::string& data = "x") {
  ZipEntry e;
  e.name = name;
  e.data = data;
  return e;
}

}  // namespace

TEST_F(PackageTest, Md5FollowsRfc1321AsLowerCaseHex) {
  const std::pair<std::string, const char*> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},  // many 1024-byte reads
  };
  for (const auto& [bytes, digest] : vectors)
    EXPECT_EQ(GetFileMd5(m_home.write("f", bytes)), digest);
  // A file that cannot be read gives the text -1, not a digest.
  EXPECT_EQ(GetFileMd5(m_home.file("missing")), "-1");
}

TEST_F(PackageTest, ItemNamesThatLeaveTheFolderAreRefused) {
  // Backslashes become slashes, "./" and doubled slashes collapse, and a folder keeps its trailing
  // slash. A drive prefix, a leading slash or backslash, any ".." piece, bytes that are not UTF-8
  // and an empty name all give "", the refusal.
  const std::pair<const char*, const char*> cases[] = {
      {"m.db", "m.db"},
      {"data/m.db", "data/m.db"},
      {"data\\m.db", "data/m.db"},
      {"./a//b.txt", "a/b.txt"},
      {"도움말/색인.htm", "도움말/색인.htm"},
      {"dir/", "dir/"},
      {"C:\\data\\m.db", ""},
      {"c:m.db", ""},
      {"/x.bin", ""},
      {"\\x.bin", ""},
      {"a/../b.txt", ""},
      {"../x", ""},
      {"a/..", ""},
      {"..\\x", ""},
      {"\xB5\xB5\xBF\xF2.htm", ""},  // CP949, not UTF-8
      {"", ""},
  };
  for (const auto& [raw, sanitized] : cases)
    EXPECT_EQ(SanitizeZipName(raw), sanitized) << raw;
  // Length limit: 259 characters pass, 260 are refused.
  EXPECT_EQ(SanitizeZipName(std::string(259, 'n')), std::string(259, 'n'));
  EXPECT_EQ(SanitizeZipName(std::string(260, 'n')), "");
}

TEST_F(PackageTest, UnzipExtractsWhatIsSafeAndReportsTheRest) {
  // A link item stores its target as its data.
  ZipEntry link;
  link.name = "passwd";
  link.data = "/etc/passwd";
  link.kind = ZipEntry::Kind::Link;
  ZipEntry folder;
  folder.name = "sub/empty/";
  folder.kind = ZipEntry::Kind::Folder;
  // Refused items do not stop the rest: in the second case three bad names are skipped, "ok" is
  // still written and success turns false. A folder item is reported without its slash, and its
  // parent "sub" is created too.
  const struct {
    const char* name;
    std::vector<ZipEntry> entries;
    std::vector<std::string> names;
    bool success;
    std::vector<std::string> files;
  } cases[] = {
      {"plain items",
       {File("m.db", "db"), File("도움말/index.htm", "<html>"), folder},
       {"m.db", "도움말/index.htm", "sub/empty"},
       true,
       {"m.db", "sub", "sub/empty", "도움말", "도움말/index.htm"}},
      {"traversal first, a good item last",
       {File("../evil", "e"), File("/abs", "a"), File("C:\\d.db"), File("ok")},
       {"ok"},
       false,
       {"ok"}},
      {"a link", {link, File("ok")}, {"ok"}, false, {"ok"}},
      {"nothing but refused items", {File("../evil", "e")}, {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh destination per case, so earlier extractions do not show up.
    fs::remove_all(Dest());
    bool success = true;
    EXPECT_EQ(Unzip(c.entries, success), c.entries.size()) << "refused items count as looked at";
    EXPECT_EQ(m_names, c.names);
    EXPECT_EQ(success, c.success);
    EXPECT_EQ(FilesInDest(), c.files);
  }
  // "../evil" would have landed in the home folder itself.
  EXPECT_FALSE(fs::exists(m_home.file("evil")));
}

TEST_F(PackageTest, PackagesOverTheLimitsWriteNothing) {
  // Two 600-byte items, 1200 bytes in all.
  const std::vector<ZipEntry> entries = {File("a", std::string(600, 'a')), File("b", std::string(600, 'b'))};
  // Limits per item, in total and in item count, as the case names say. 500 < 600, 1100 < 1200 and
  // 1 < 2 each trip one limit, while 600 ≤ 1000, 1200 ≤ 2000 and 2 ≤ 10 all hold.
  const struct {
    const char* name;
    UnzipLimits limits;
    bool success;
  } cases[] = {
      {"within", {1000, 2000, 10}, true},
      {"one item too big", {500, 2000, 10}, false},
      {"too much in total", {1000, 1100, 10}, false},
      {"too many items", {1000, 2000, 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Dest());
    bool success = true;
    Unzip(entries, success, c.limits);
    EXPECT_EQ(success, c.success);
    // Over any limit nothing is written, not even an item that fits alone: under a total of 1100,
    // either 600-byte item would fit by itself.
    EXPECT_EQ(FilesInDest().size(), c.success ? 2u : 0u);
  }
}

TEST_F(PackageTest, UnzipNeverWritesThroughLinksAndChecksTheData) {
  // Links already in the destination: f.txt points at a file outside, sub at a folder outside.
  m_home.write("outside/secret", "keep");
  fs::create_directories(Dest());
  fs::create_symlink(m_home.file("outside/secret"), Dest() + "/f.txt");
  fs::create_symlink(m_home.file("outside"), Dest() + "/sub");
  bool success = true;
  Unzip({File("f.txt", "new"), File("sub/g.txt", "g")}, success);
  EXPECT_FALSE(success) << "sub/ is a link";
  EXPECT_EQ(m_home.read("outside/secret"), "keep");
  EXPECT_FALSE(fs::exists(m_home.file("outside/g.txt")));
  // f.txt is replaced by a plain file instead of being written through; sub/g.txt is refused
  // because its parent is a link.
  EXPECT_FALSE(fs::is_symlink(Dest() + "/f.txt"));
  EXPECT_EQ(m_home.read("unzip/f.txt"), "new");

  // An item whose data does not match its stored size and checksum fails and leaves nothing.
  std::string zip = MakeZip({File("bad.bin", std::string(5000, 'z')), File("good.bin", "g")});
  // The first central-directory header belongs to bad.bin, the first item.
  const size_t central = zip.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  // 5000 is 0x1388; lowering the low byte gives 0x1387, 4999.
  zip[central + 24] = static_cast<char>(zip[central + 24] - 1);  // uncompressed size one byte short
  success = true;
  // Both items still count as looked at; only the bad one is withheld.
  EXPECT_EQ(UnzipAll(m_names, m_home.write("lying.zip", zip), Dest(), success), 2u);
  EXPECT_FALSE(success);
  EXPECT_FALSE(fs::exists(Dest() + "/bad.bin"));
  EXPECT_EQ(m_home.read("unzip/good.bin"), "g");

  // No items, or no zip at all: nothing, and the caller's flag stays.
  for (bool before : {true, false}) {
    success = before;
    EXPECT_EQ(Unzip({}, success), 0u);
    EXPECT_EQ(success, before);
  }
  // Data that is not a zip, and an empty path, both give 0.
  EXPECT_EQ(UnzipAll(m_names, m_home.write("not.zip", "hello"), Dest(), success), 0u);
  EXPECT_EQ(UnzipAll(m_names, "", Dest(), success), 0u);
}

TEST_F(PackageTest, TimesAndAttributesComeFromTheItem) {
  ZipEntry dos = File("dos.txt");
  ZipEntry extended = File("ut.txt");
  extended.extendedModified = 1700000000;
  ZipEntry readOnly = File("ro.txt");
  readOnly.readOnly = true;
  ZipEntry program = File("tool");
  program.unixMade = true;
  program.unixMode = 0755;
  bool success = true;
  Unzip({dos, extended, readOnly, program}, success);
  ASSERT_TRUE(success);
  // The expected time for an item with no extended time, taken as local time; tm_isdst -1 lets
  // mktime decide daylight saving.
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 17;
  local.tm_hour = 10;
  local.tm_min = 20;
  local.tm_sec = 30;
  local.tm_isdst = -1;
  struct stat st {};
  ASSERT_EQ(::stat((Dest() + "/dos.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, std::mktime(&local));
  // The default mode is 0644; a read-only item gets 0444 and a Unix-made item keeps its own 0755.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat((Dest() + "/ut.txt").c_str(), &st), 0);
  // An extended time is used as epoch seconds with no local-time shift.
  EXPECT_EQ(st.st_mtime, 1700000000);
  ASSERT_EQ(::stat((Dest() + "/ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  ASSERT_EQ(::stat((Dest() + "/tool").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(PackageTest, ExtractionListsRoundTrip) {
  const std::string list = m_home.file("ComExtract.ini");
  const plat::LocalTime t{2026, 12, 12, 9, 5, 7, 42, 6};
  ASSERT_TRUE(WriteExtractList(list, {"tarvenix", "", "도움말.htm"}, t));
  EXPECT_TRUE(IsExtractListReady(list));
  // The seventh time field shows as milliseconds, so 42 becomes .042.
  EXPECT_EQ(plat::GetProfileString(list, "COMMON", "ExtractTime", ""), "2026-12-12 09:05:07.042");
  std::vector<std::string> read;
  ReadExtractList(list, read);
  EXPECT_EQ(read, std::vector<std::string>{"tarvenix"}) << "reading stops at the first gap";
  // Writing again replaces the names.
  WriteExtractList(list, {"tarvenix", "wenlotrix"}, t);
  ReadExtractList(list, read);
  EXPECT_EQ(read, (std::vector<std::string>{"tarvenix", "wenlotrix"}));

  WriteExtractList(list, {}, t);
  ReadExtractList(list, read);
  EXPECT_EQ(read.size(), 2u) << "no names leave the list alone";

  // Package info written along with the list comes back field by field.
  core::SFileInfo info{u"TARVENIX", u"p.zip", u"030101", u"ABCDEF", u"100"}, back;
  ASSERT_TRUE(WriteExtractList(list, {"tarvenix"}, t, &info));
  ASSERT_TRUE(ReadPackageInfo(list, back));
  EXPECT_EQ(back.Version, u"030101");
  EXPECT_EQ(back.HashValue, u"ABCDEF");
  EXPECT_EQ(back.FileSize, u"100");

  m_home.write("Other.ini", "[FILELIST]\nFileIndex_0=tarvenix\n");
  // A file with only a FILELIST section, a missing file and an empty path are all not ready, and
  // ReadPackageInfo refuses the first as well.
  EXPECT_FALSE(IsExtractListReady(m_home.file("Other.ini")));
  EXPECT_FALSE(IsExtractListReady(m_home.file("missing.ini")));
  EXPECT_FALSE(IsExtractListReady(""));
  EXPECT_FALSE(ReadPackageInfo(m_home.file("Other.ini"), back));
}
