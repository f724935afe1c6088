/*
 * Checks the notice archive's byte layout against bytes built by hand, then checks the file
 * functions that load the archive, append to it and rewrite it. The helpers above the tests build
 * little-endian counts, string prefixes, the class header and record fields without calling the
 * archive code, so a change on either side shows up as a mismatch. StoreAlimiList, LoadAlimiList
 * and CAlimiData's Serialize and Deserialize are tested in memory. AlimiHistTest runs
 * AppendAlimiHist and LoadAlimiHist on a file in a temporary home with a recording log sink, and
 * drains the error lines after each step. The last test forks processes that append at the same
 * time and then counts every record.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/logs/DurLogger.h"
#include "net/notices/AlimiData.h"
#include "net/notices/AlimiHist.h"
#include "platform/text/Text.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/TempHome.h"

using namespace net;

namespace {

// Little-endian bytes written out by hand, independent of the archive code.
std::string Le16(unsigned v) {
  // Low byte first, and bits above 16 are dropped: Le16(0x8001) gives the bytes 0x01, 0x80, which
  // is kSameClass.
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string Le32(unsigned v) {
  // Low half first, so Le32(0xFFFF) gives the bytes FF FF 00 00.
  return Le16(v & 0xFFFF) + Le16(v >> 16);
}
// Writes each UTF-16 code unit as two little-endian bytes, with no terminator.
std::string Units(std::u16string_view text) {
  std::string out;
  for (char16_t c : text)
    out += Le16(c);
  return out;
}
// A string as the archive holds it, for lengths below 255.
std::string ShortString(std::u16string_view text) {
  // Three fixed marker bytes, then one length byte that counts code units, then the units
  // themselves; the cast keeps only the low byte of the size.
  return std::string("\xFF\xFE\xFF", 3) + static_cast<char>(text.size()) + Units(text);
}

// Header for the first object of a class: six bytes whose last two give the name length, 0x0A for
// the ten letters of CAlimiData, followed by the name itself.
const std::string kNewClass = std::string("\xFF\xFF\x00\x00\x0A\x00", 6) + "CAlimiData";
// Two-byte tag that later records carry in place of the full header once the class has been named.
const std::string kSameClass("\x01\x80", 2);

CAlimiData First() {
  return CAlimiData(u"11111111", u"00000000001", u"U", u"20261201", u"공지", u"본문 http://a.kr/x");
}
CAlimiData Second() {
  return CAlimiData(u"11111111", u"00000000002", u"UA", u"20261210", u"", u"둘째");
}

// The field order must match Serialize: admin code, message number, user type, date, title,
// content, each written as a short string.
std::string RecordBytes(const CAlimiData& d) {
  std::string out;
  for (const auto* s :
       {&d.m_strAdminCode, &d.m_strMsgNo, &d.m_strUserType, &d.m_strRegDate, &d.m_strTitle, &d.m_strContent})
    out += ShortString(*s);
  return out;
}

// The archive of First and Second, written out by hand.
std::string TwoRecordArchive() {
  // Count 2, then the first record with the full class header, then the second with only the
  // repeat tag.
  return Le16(2) + kNewClass + RecordBytes(First()) + kSameClass + RecordBytes(Second());
}

// Copies the records out from head to tail so that whole lists can be compared with EXPECT_EQ.
std::vector<CAlimiData> Records(const CAlimiList& list) {
  std::vector<CAlimiData> out;
  for (auto pos = list.GetHeadPosition(); pos;)
    out.push_back(*list.GetNext(pos));
  return out;
}

void Fill(CAlimiList& list, const std::vector<CAlimiData>& records) {
  // Clears the list first, so each call leaves exactly the records given.
  list.RemoveAll();
  for (const auto& r : records)
    list.AddTail(std::make_unique<CAlimiData>(r));
}

}  // namespace

TEST(AlimiDataTest, StoresTheFrameworkObjectListLayout) {
  CAlimiList list;
  // An empty list stores only its count, with no class header.
  EXPECT_EQ(StoreAlimiList(list), Le16(0));
  Fill(list, {First()});
  EXPECT_EQ(StoreAlimiList(list), Le16(1) + kNewClass + RecordBytes(First()));
  Fill(list, {First(), Second()});
  EXPECT_EQ(StoreAlimiList(list), TwoRecordArchive());
}

TEST(AlimiDataTest, LongStringsAndCountsUseTheWideLengthForms) {
  const struct {
    size_t length;
    std::string prefix;
  } cases[] = {
      {254, std::string("\xFF\xFE\xFF\xFE", 4)},
      {255, std::string("\xFF\xFE\xFF\xFF\xFF\x00", 6)},
      {0xFFFD, std::string("\xFF\xFE\xFF\xFF\xFD\xFF", 6)},
      {0xFFFE, std::string("\xFF\xFE\xFF\xFF\xFF\xFF\xFE\xFF\x00\x00", 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // Only the content carries the long string; the other five fields are empty, so the end of the
    // bytes is the content's prefix followed by its units.
    CAlimiData record(u"", u"", u"", u"", u"", std::u16string(c.length, u'가'));
    std::string bytes;
    record.Serialize(bytes);
    const std::string expectedTail = c.prefix + Units(record.m_strContent);
    ASSERT_GE(bytes.size(), expectedTail.size());
    // Only the end of the bytes is compared, which limits the check to the content's encoding;
    // length 254 still fits the one-byte form, while 255 switches to a six-byte prefix.
    EXPECT_EQ(bytes.substr(bytes.size() - expectedTail.size()), expectedTail);
    CAlimiData back;
    size_t pos = 0;
    // Deserialize must consume every byte it was given and rebuild an equal record, whichever
    // length form was used.
    ASSERT_TRUE(back.Deserialize(bytes, pos));
    EXPECT_EQ(pos, bytes.size());
    EXPECT_EQ(back, record);
  }

  CAlimiList many;
  // 0xFFFF records push the count past what the two-byte form can hold.
  for (int i = 0; i < 0xFFFF; ++i)
    many.AddTail(std::make_unique<CAlimiData>());
  const std::string bytes = StoreAlimiList(many);
  // A count this large is written as the two bytes FF FF followed by a 32-bit count.
  EXPECT_EQ(bytes.substr(0, 6), Le16(0xFFFF) + Le32(0xFFFF));
  CAlimiList back;
  EXPECT_TRUE(LoadAlimiList(bytes, back));
  EXPECT_EQ(back.GetCount(), 0xFFFF);
}

TEST(AlimiDataTest, ReadsADamagedArchiveAsFarAsItIsSound) {
  const std::string whole = TwoRecordArchive();
  // Offset just past the first record: the two count bytes, the class header and the first
  // record's fields.
  const size_t firstEnd = 2 + kNewClass.size() + RecordBytes(First()).size();

  CAlimiList list;
  ASSERT_TRUE(LoadAlimiList(whole, list));
  EXPECT_EQ(Records(list), (std::vector<CAlimiData>{First(), Second()}));
  // After a load, the list cursor rests on the head.
  EXPECT_EQ(list.GetAt(list.GetCursor()), list.GetHead());
  EXPECT_TRUE(LoadAlimiList(whole + "trailing", list)) << "bytes after the last record are not read";

  // Cut anywhere: the records wholly before the cut survive; nothing is read past the end (ASan).
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string prefix = whole.substr(0, cut);
    // The same list is reused for every cut, so the count can only match if LoadAlimiList empties
    // the list before it reads; any cut at or after firstEnd keeps exactly the first record.
    EXPECT_FALSE(LoadAlimiList(prefix, list));
    EXPECT_EQ(list.GetCount(), cut >= firstEnd ? 1 : 0);
  }

  // The bytes after the count, reused below under other counts.
  const std::string records = whole.substr(2);
  const std::string firstRecordBytes = whole.substr(2, firstEnd - 2);
  std::string hugeString = RecordBytes(First());
  // The marker and length byte of the first field are replaced by a long-form prefix declaring
  // 0x7FFFFFFF units, far more than the bytes that follow.
  hugeString.replace(0, 4, std::string("\xFF\xFE\xFF\xFF\xFF\xFF", 6) + Le32(0x7FFFFFFF));
  std::string ansiString = RecordBytes(First());
  ansiString.replace(0, 3, "");  // a length byte without the UTF-16 mark
  std::string secondMark = RecordBytes(First());
  // The length byte at offset 3 is replaced by a second copy of the three marker bytes.
  secondMark.replace(3, 1, std::string("\xFF\xFE\xFF", 3));
  std::string otherClass = kNewClass;
  // One letter of the class name changes while its length stays the same.
  otherClass.back() = 'b';
  const struct {
    const char* name;
    std::string bytes;
    int records;
  } cases[] = {
      {"count above the records", Le16(3) + records, 2},
      {"32-bit count far above the file", Le16(0xFFFF) + Le32(0xFFFFFFFF) + records, 2},
      {"32-bit count cut", Le16(0xFFFF) + "\x01\x00", 0},
      {"string length far above the file", Le16(1) + kNewClass + hugeString, 0},
      {"string without the UTF-16 mark", Le16(1) + kNewClass + ansiString, 0},
      {"second UTF-16 mark", Le16(1) + kNewClass + secondMark, 0},
      {"64-bit string length",
       Le16(1) + kNewClass + std::string("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10), 0},
      {"other class", Le16(1) + otherClass + RecordBytes(First()), 0},
      {"other schema",
       Le16(1) + std::string("\xFF\xFF\x01\x00\x0A\x00", 6) + "CAlimiData" + RecordBytes(First()), 0},
      {"class name longer than the file", Le16(1) + std::string("\xFF\xFF\x00\x00\xFF\x7F", 6) + "CAlimiData",
       0},
      {"second record names a new class", Le16(2) + firstRecordBytes + kNewClass + RecordBytes(Second()), 1},
      {"second record with another tag", Le16(2) + firstRecordBytes + Le16(0x8002) + RecordBytes(Second()),
       1},
      {"null object", Le16(1) + Le16(0), 0},
      {"empty file", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each damaged archive must be refused while keeping the intact records read before the fault;
    // because the list is reused, records left over from an earlier case would change the count.
    EXPECT_FALSE(LoadAlimiList(c.bytes, list));
    EXPECT_EQ(list.GetCount(), c.records);
    if (c.records > 0) {
      EXPECT_EQ(*list.GetHead(), First());
    }
  }
}

class AlimiHistTest : public ::testing::Test {
 protected:
  // Errors logged by the code under test go to m_log; TearDown detaches the sink so the shared
  // logger does not keep a pointer to this fixture's sink.
  void SetUp() override { core::g_durLogger.SetSink(m_log); }
  void TearDown() override { core::g_durLogger.SetSink(nullptr); }

  // Returns only the error-level messages but clears every entry, so each call sees only what
  // happened since the previous call.
  std::vector<std::string> ErrorLines() {
    std::lock_guard lock(m_log->mutex);
    std::vector<std::string> out;
    for (const auto& e : m_log->entries) {
      if (e.level == core::LOG_ERROR)
        out.push_back(e.message);
    }
    m_log->entries.clear();
    return out;
  }

  tvxtest::TempHome m_home;
  std::shared_ptr<tvxtest::RecordingSink> m_log = std::make_shared<tvxtest::RecordingSink>();
  // The archive's path inside the temporary home; m_home.read and m_home.write reach the same file
  // by its name.
  std::string m_path = m_home.file("Alimi.Hist");
};

TEST_F(AlimiHistTest, AppendCreatesTheArchiveOwnerOnlyAndKeepsEarlierRecords) {
  CAlimiList list;
  // The first append to a missing file creates it with one record and owner-only permissions.
  ASSERT_EQ(AppendAlimiHist(m_path, First(), list), 0);
  EXPECT_EQ(m_home.read("Alimi.Hist"), Le16(1) + kNewClass + RecordBytes(First()));
  struct stat st {};
  ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  CAlimiList other;  // another list: the file, not the memory, is what is appended to
  // Appending through an empty list still yields both records, because the append reads the file
  // into the list before adding to it.
  ASSERT_EQ(AppendAlimiHist(m_path, Second(), other), 0);
  EXPECT_EQ(m_home.read("Alimi.Hist"), TwoRecordArchive());
  EXPECT_EQ(Records(other), (std::vector<CAlimiData>{First(), Second()}));
  // After an append the cursor sits on the new tail, whereas after a load it sits on the head.
  EXPECT_EQ(other.GetAt(other.GetCursor()), other.GetTail());
  EXPECT_TRUE(ErrorLines().empty());

  CAlimiList loaded;
  EXPECT_EQ(LoadAlimiHist(m_path, loaded), 0);
  EXPECT_EQ(Records(loaded), Records(other));
  EXPECT_EQ(loaded.GetAt(loaded.GetCursor()), loaded.GetHead());
}

TEST_F(AlimiHistTest, EmptyOrDamagedArchivesAreLoggedAndReadAsFarAsTheyAreSound) {
  const std::string whole = TwoRecordArchive();
  const struct {
    const char* name;
    std::string bytes;
    std::vector<CAlimiData> kept;
  } cases[] = {
      {"empty", "", {}},
      {"cut in the second record", whole.substr(0, whole.size() - 3), {First()}},
      {"count above the records", Le16(9) + whole.substr(2), {First(), Second()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_home.write("Alimi.Hist", c.bytes);
    CAlimiList list;
    // A damaged or empty file still loads with code 0 and keeps its sound records, but logs one
    // error line.
    EXPECT_EQ(LoadAlimiHist(m_path, list), 0);
    EXPECT_EQ(Records(list), c.kept);
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"Alimi.Hist Serialize error."});

    const CAlimiData added(u"11111111", u"00000000009", u"U", u"20261212", u"새", u"");
    // The append reads the damaged file again and logs the same error, then writes the kept
    // records plus the new one as a whole archive, so the next load logs nothing.
    EXPECT_EQ(AppendAlimiHist(m_path, added, list), 0);
    std::vector<CAlimiData> expected = c.kept;
    expected.push_back(added);
    EXPECT_EQ(Records(list), expected);
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"Alimi.Hist Serialize error."});
    CAlimiList reread;
    ASSERT_EQ(LoadAlimiHist(m_path, reread), 0);
    EXPECT_EQ(Records(reread), expected) << "the rewritten archive is whole again";
    EXPECT_TRUE(ErrorLines().empty());
  }
}

TEST_F(AlimiHistTest, AMissingArchiveIsAnEmptyList) {
  CAlimiList list;
  Fill(list, {First()});
  // A missing file empties the list it is loaded into and logs no error.
  EXPECT_EQ(LoadAlimiHist(m_path, list), 0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(AlimiHistTest, AnArchiveThatCannotBeReadOrWrittenIsRefusedAndLeftAsItWas) {
  CAlimiList list;
  Fill(list, {Second()});

  ::mkdir(m_path.c_str(), 0700);  // something at the path that is not a readable file
  // On a directory, load and append both return -3 and leave the list untouched, and each logs the
  // read error.
  EXPECT_EQ(LoadAlimiHist(m_path, list), -3);
  EXPECT_EQ(AppendAlimiHist(m_path, First(), list), -3);
  EXPECT_EQ(Records(list), std::vector<CAlimiData>{Second()}) << "nothing could be read";
  EXPECT_EQ(ErrorLines(), (std::vector<std::string>{"Alimi.Hist File Read 할 수 없습니다.",
                                                    "Alimi.Hist File Read 할 수 없습니다."}));
  ::rmdir(m_path.c_str());

  const std::string one = Le16(1) + kNewClass + RecordBytes(First());
  m_home.write("Alimi.Hist", one);
  ::chmod(m_path.c_str(), 0444);  // marked read-only: refused, also for the superuser
  // The append must refuse before writing anything: the list keeps its record, the file keeps its
  // bytes, and the create error is logged.
  EXPECT_EQ(AppendAlimiHist(m_path, Second(), list), -3);
  EXPECT_EQ(Records(list), std::vector<CAlimiData>{Second()});
  EXPECT_EQ(m_home.read("Alimi.Hist"), one);
  EXPECT_EQ(ErrorLines(), std::vector<std::string>{"Alimi.Hist 생성할 수 없습니다."});
}

TEST_F(AlimiHistTest, AppendsOfSeveralProcessesAreAllKept) {
  constexpr int kProcesses = 4;
  constexpr int kEach = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // Each child appends kEach records with message numbers p*100+i, which are distinct across all
    // children.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kEach; ++i) {
        CAlimiList list;
        const CAlimiData notice(u"11111111", plat::Utf8ToUtf16(std::to_string(p * 100 + i)), u"U",
                                u"20261212", u"", u"");
        // Any nonzero return counts as a failure; the child then leaves through _exit with its
        // failure count as the exit status, at most 25, which skips the test framework's teardown
        // in the forked copy.
        failures += AppendAlimiHist(m_path, notice, list) != 0;
      }
      ::_exit(failures);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Every child must exit normally with no failed appends.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  CAlimiList list;
  ASSERT_EQ(LoadAlimiHist(m_path, list), 0);
  // 4 processes times 25 appends gives 100 records; fewer would mean one process's rewrite dropped
  // another's record.
  EXPECT_EQ(list.GetCount(), kProcesses * kEach) << "no append lost to another process's rewrite";
  EXPECT_TRUE(ErrorLines().empty());
}
