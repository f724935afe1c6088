/*
 * Tests SLogOne, a fixed 344-byte history record with two 12-byte times and three 80-byte text
 * fields. It also tests CLogFile, which appends such records to a file and reads them back by
 * index. Appending needs only SetPath and works whether or not the file is open for reading, while
 * Open, CountRecords and ReadRecord form the reading side and Close ends it. The last test forks
 * two writers to check that appends made at the same time keep every record.
 */
#include "core/logs/LogFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/text/Text.h"
#include "tests/support/fixtures/TempHome.h"

using namespace core;

namespace {

// Only the end second, the label and the detail depend on n, so records made from different n can
// be told apart by their labels.
SLogOne Sample(int n) {
  SLogOne r;
  r.SetStart({2024, 1, 5, 9, 5, 7, 0, 5});
  r.SetEnd({2024, 1, 5, 9, 5, 8 + n, 0, 5});
  r.SetLabel("스케줄러 " + std::to_string(n));
  r.SetResult("성공/정상");
  r.SetDetail("DURMASTERDB:2024010" + std::to_string(n));
  return r;
}

// Each time value is a 16-bit little-endian integer, so -1 in end[0] lands at offsets 12 and 13 as
// 0xFF 0xFF. Label, result and detail start at 24, 104 and 184, and the 80 bytes from 264 to 343
// stay zero.
TEST(SLogOneTest, FileFormIsLittleEndianWithFixedOffsets) {
  SLogOne r;
  r.SetStart({2024, 1, 5, 9, 5, 7, 0, 5});
  r.end[0] = -1;
  r.SetLabel("L");
  r.SetResult("R");
  r.SetDetail("D");
  const auto bytes = r.ToBytes();
  ASSERT_EQ(bytes.size(), 344u);
  const unsigned char start[12] = {0xE8, 0x07, 1, 0, 5, 0, 9, 0, 5, 0, 7, 0};  // 2024 = 0x07E8
  EXPECT_EQ(std::memcmp(bytes.data(), start, sizeof start), 0);
  EXPECT_EQ(bytes[12], 0xFF);
  EXPECT_EQ(bytes[13], 0xFF);
  EXPECT_EQ(bytes[24], 'L');
  EXPECT_EQ(bytes[104], 'R');
  EXPECT_EQ(bytes[184], 'D');
  for (size_t i = 264; i < 344; ++i)
    ASSERT_EQ(bytes[i], 0) << i;

  const SLogOne back = SLogOne::FromBytes(bytes.data());
  EXPECT_EQ(back.start[0], 2024);
  EXPECT_EQ(back.start[5], 7);
  EXPECT_EQ(back.end[0], -1);
  EXPECT_EQ(back.Label(), "L");
  EXPECT_EQ(back.Result(), "R");
  EXPECT_EQ(back.Detail(), "D");
}

// A setter stores CP949 in an 80-byte field: at most 79 bytes plus the NUL, dropping a two-byte
// character that would not fit whole. Fifty two-byte characters (100 bytes) keep 39 of them, 78
// bytes; with a leading "a" that becomes 1 + 78 = 79; 100 ASCII bytes keep 79; the short text
// keeps all 4 bytes.
TEST(SLogOneTest, LongTextsAreCutAtACharacterBoundary) {
  const std::string hangul = [] {
    std::string s;
    for (int i = 0; i < 50; ++i)
      s += "가";
    return s;
  }();  // 100 bytes in CP949
  const struct {
    std::string text;
    size_t bytes;
  } cases[] = {{hangul, 78}, {"a" + hangul, 79}, {std::string(100, 'x'), 79}, {"짧은", 4}};
  for (const auto& c : cases) {
    SLogOne r;
    r.SetLabel(c.text);
    EXPECT_EQ(::strnlen(r.label, sizeof r.label), c.bytes);
    const std::string stored(r.label);
    // Valid CP949 that converts back without replacement characters.
    EXPECT_EQ(plat::Utf8ToCp949(plat::Cp949ToUtf8(stored)), stored);
    // Label() gives text comparable with the UTF-8 input; after a cut it is a prefix of that
    // input.
    EXPECT_EQ(c.text.compare(0, r.Label().size(), r.Label()), 0);
  }
}

// A field read from a file with no NUL in its 80 bytes is ended at its last byte, so 79 characters
// come back.
TEST(SLogOneTest, UnterminatedFieldsFromAFileAreTerminated) {
  unsigned char bytes[344];
  std::memset(bytes, 'A', sizeof bytes);
  const SLogOne r = SLogOne::FromBytes(bytes);
  EXPECT_EQ(r.Label(), std::string(79, 'A'));
  EXPECT_EQ(r.Detail(), std::string(79, 'A'));
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override { m_file.SetPath(plat::Utf8ToUtf16(m_path)); }
  tvxtest::TempHome m_home;
  // m_path is initialized from m_home, so m_home must stay declared above it.
  std::string m_path = m_home.file("History.Sync");
  CLogFile m_file;
};

// The new file holds exactly one record and is readable and writable by its owner only. ReadRecord
// refuses indexes below 0 and at or past the count.
TEST_F(LogFileTest, FirstAppendCreatesAnOwnerOnlyFile) {
  ASSERT_TRUE(m_file.AppendRecord(Sample(0)));
  EXPECT_EQ(m_file.GetRecordCount(), 1);
  const std::string bytes = m_home.read("History.Sync");
  ASSERT_EQ(bytes.size(), 344u);
  const auto expected = Sample(0).ToBytes();
  EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), 344), 0);
  struct stat st {};
  ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_TRUE(m_file.Open());
  EXPECT_EQ(m_file.CountRecords(), 1);
  SLogOne back;
  ASSERT_TRUE(m_file.ReadRecord(back, 0));
  EXPECT_EQ(back.Label(), "스케줄러 0");
  EXPECT_EQ(back.Result(), "성공/정상");
  EXPECT_EQ(back.Detail(), "DURMASTERDB:20240100");
  EXPECT_EQ(back.end[5], 8);
  EXPECT_FALSE(m_file.ReadRecord(back, 1));
  EXPECT_FALSE(m_file.ReadRecord(back, -1));
}

// The existing file is two whole records (688 bytes) plus 12 stray bytes. The append goes at 688,
// the largest multiple of 344 not beyond 700, replacing the partial record and leaving 1032 = 3 ×
// 344 bytes.
TEST_F(LogFileTest, PartialTrailingRecordIsOverwritten) {
  std::string existing;
  for (int i = 0; i < 2; ++i) {
    const auto b = Sample(i).ToBytes();
    existing.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  existing.append(700 - existing.size(), '\x7f');
  m_home.write("History.Sync", existing);

  ASSERT_TRUE(m_file.AppendRecord(Sample(5)));
  EXPECT_EQ(m_file.GetRecordCount(), 3);
  const std::string bytes = m_home.read("History.Sync");
  ASSERT_EQ(bytes.size(), 1032u);  // written at 688
  const auto expected = Sample(5).ToBytes();
  EXPECT_EQ(std::memcmp(bytes.data() + 688, expected.data(), 344), 0);

  ASSERT_TRUE(m_file.Open());
  EXPECT_EQ(m_file.CountRecords(), 3);
  SLogOne r;
  for (int i : {0, 1}) {
    ASSERT_TRUE(m_file.ReadRecord(r, i));
    EXPECT_EQ(r.Label(), "스케줄러 " + std::to_string(i));
  }
  ASSERT_TRUE(m_file.ReadRecord(r, 2));
  EXPECT_EQ(r.Label(), "스케줄러 5");
}

// A record appended while the file is open for reading is seen by both GetRecordCount and
// CountRecords. After Close, reads fail.
TEST_F(LogFileTest, AppendsWhileTheHistoryWindowReads) {
  ASSERT_TRUE(m_file.AppendRecord(Sample(0)));
  ASSERT_TRUE(m_file.Open());
  ASSERT_TRUE(m_file.AppendRecord(Sample(1)));
  EXPECT_EQ(m_file.GetRecordCount(), 2);
  EXPECT_EQ(m_file.CountRecords(), 2);
  m_file.Close();
  EXPECT_FALSE(m_file.IsOpen());
  SLogOne r;
  EXPECT_FALSE(m_file.ReadRecord(r, 0));
}

// Appending and opening both return false without a path and with a missing folder; Open also
// returns false while the file does not exist yet.
TEST_F(LogFileTest, FailuresAreReportedAsFalse) {
  CLogFile noPath;
  EXPECT_FALSE(noPath.AppendRecord(Sample(0)));
  EXPECT_FALSE(noPath.Open());
  CLogFile missingFolder;
  missingFolder.SetPath(plat::Utf8ToUtf16(m_home.file("no/such/History.Resend")));
  EXPECT_FALSE(missingFolder.AppendRecord(Sample(0)));
  EXPECT_FALSE(missingFolder.Open());
  EXPECT_FALSE(m_file.Open());  // not written yet
}

// Two processes append to one history file at once: every record that was reported written is there,
// whole, exactly once.
TEST_F(LogFileTest, TwoProcessesAppendingKeepEveryRecord) {
  // Child p appends labels p × 300 + i, so all 600 labels differ, and a child exits with 1 if any
  // append failed. A file of exactly 600 × 344 bytes holding 600 distinct labels means no record
  // was lost, torn or doubled.
  constexpr int kCount = 300;
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      CLogFile own;
      own.SetPath(plat::Utf8ToUtf16(m_path));
      int failures = 0;
      for (int i = 0; i < kCount; ++i)
        failures += own.AppendRecord(Sample(p * kCount + i)) ? 0 : 1;
      ::_exit(failures > 0 ? 1 : 0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(m_home.read("History.Sync").size(), 2u * kCount * SLogOne::kSize);
  ASSERT_TRUE(m_file.Open());
  std::set<std::string> labels;
  SLogOne r;
  for (int i = 0; i < m_file.CountRecords(); ++i) {
    ASSERT_TRUE(m_file.ReadRecord(r, i));
    labels.insert(r.Label());
  }
  EXPECT_EQ(labels.size(), 2u * kCount);
}

}  // namespace
