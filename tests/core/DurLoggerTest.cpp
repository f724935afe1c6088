/*
 * Exercises CDurLogger, which stamps each entry with a clock time, writes it as a CP949 line to a
 * daily or numbered debug file under the home's log folder, and echoes it to an optional sink.
 * Each test writes an INI with the Log and Debug switches, initializes the settings holder and
 * creates its folders, and only then reads back files or sink entries. The fixed fake clock makes
 * every stamp and file name predictable. The logger reads the settings through the holder, so
 * entries logged before Initialize are held and later begin the file they belong to.
 */
#include "core/logs/DurLogger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "core/records/BodyDump.h"
#include "core/settings/DurCfg.h"
#include "platform/text/Text.h"
#include "platform/time/Clock.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/TempHome.h"

using namespace core;

namespace {

using tvxtest::RecordingSink;

// "서버에 접속할 수 없습니다." in CP949.
const std::string kMessageCp949 =
    "\xbc\xad\xb9\xf6\xbf\xa1 \xc1\xa2\xbc\xd3\xc7\xd2 \xbc\xf6 \xbe\xf8\xbd\xc0\xb4\xcf\xb4\xd9.";
const char* const kMessage = "서버에 접속할 수 없습니다.";

class DurLoggerTest : public ::testing::Test {
 protected:
  // The INI uses CRLF lines with 1 or 0 values. Settings must be initialized and the folders
  // created before a file can be written, because the logger finds its log folder through them.
  void Configure(bool log, bool debug) {
    m_home.write("tarvenix.ini", std::string("[Log]\r\nLog=") + (log ? "1" : "0") +
                                     "\r\nDebug=" + (debug ? "1" : "0") + "\r\n");
    ASSERT_TRUE(m_cfg.Initialize());
    m_cfg->CreateFolders();
  }
  // Reads the daily file of the given yyyymmdd day from the temporary home.
  std::string Daily(const char* date) { return m_home.read(std::string("log/log_") + date + ".txt"); }

  tvxtest::TempHome m_home;
  CDurCfgHolder m_cfg;
  // Every line this clock stamps starts with 14:03:09 until a test moves it.
  plat::FakeClock m_clock{{2024, 1, 5, 14, 3, 9, 0, 5}};
  // Declared after m_cfg and m_clock so both exist before the logger takes them. It keeps using
  // the holder, so settings initialized later still reach it.
  CDurLogger m_logger{m_cfg, m_clock};
  std::shared_ptr<RecordingSink> m_sink = std::make_shared<RecordingSink>();
};

// A line is the time, a tab, the two-digit level (02 for LOG_ERROR, 08 for LOG_INFO), a tab, the
// CP949 message, then ":source(code)". A null source gives " (code)" instead. An empty source
// keeps the colon, as "ready:(0)" shows, and an omitted code reads as 0.
TEST_F(DurLoggerTest, LinesHaveTheFixedCp949Format) {
  Configure(true, false);
  m_logger.Log(kMessage, "Finish", LOG_ERROR, 12001);
  m_logger.Log(kMessage, nullptr, LOG_ERROR, 12001);
  m_logger.Log("ready", std::string(""), LOG_INFO);
  EXPECT_EQ(Daily("20240105"), "14:03:09\t02\t" + kMessageCp949 + ":Finish(12001)\r\n" +  //
                                   "14:03:09\t02\t" + kMessageCp949 + " (12001)\r\n" +    //
                                   "14:03:09\t08\tready:(0)\r\n");
  // The daily file is created readable and writable by its owner only.
  struct stat st {};
  ASSERT_EQ(::stat(m_home.file("log/log_20240105.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DurLoggerTest, LineBreaksInsideAnEntryBecomeBlanks) {
  Configure(true, false);
  m_logger.SetSink(m_sink);
  // Each CR and each LF becomes one blank, so "first\r\nsecond\n" turns into "first  second " with
  // two inner blanks and one trailing. The sink gets the same flattened text.
  m_logger.Log("first\r\nsecond\n", "src\rname", LOG_INFO, 3);
  EXPECT_EQ(Daily("20240105"), "14:03:09\t08\tfirst  second :src name(3)\r\n");
  ASSERT_EQ(m_sink->entries.size(), 1u);
  EXPECT_EQ(m_sink->entries[0].message, "first  second ");
  EXPECT_EQ(m_sink->entries[0].source, "src name");
}

TEST_F(DurLoggerTest, LogAndDebugSwitchesDecideFileAndEcho) {
  // written means the daily or debug file has content; echoed means the sink got the entry. With
  // Debug on and no debug file made, an error is echoed but not yet written. Level 5 is written
  // like an error.
  struct Case {
    bool log, debug, debugFile;
    int level;
    bool written, echoed;
  } cases[] = {
      {false, false, false, LOG_DEBUG, false, false},
      {true, false, false, LOG_DEBUG, false, false},
      {false, true, true, LOG_DEBUG, false, true},
      {true, true, true, LOG_DEBUG, true, true},
      {true, false, false, LOG_ERROR, true, true},
      {false, false, false, LOG_INFO, false, true},
      {true, false, false, 5, true, true},
      {true, true, false, LOG_ERROR, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "log=" << c.log << " debug=" << c.debug << " level=" << c.level);
    tvxtest::TempHome caseHome;
    CDurCfgHolder caseCfg;
    // An off switch is written here as an empty value, not 0.
    caseHome.write("tarvenix.ini", std::string("[Log]\r\nLog=") + (c.log ? "1" : "") +
                                       "\r\nDebug=" + (c.debug ? "1" : "") + "\r\n");
    ASSERT_TRUE(caseCfg.Initialize());
    caseCfg->CreateFolders();
    CDurLogger caseLogger(caseCfg, m_clock);
    auto caseSink = std::make_shared<RecordingSink>();
    caseLogger.SetSink(caseSink);
    if (c.debugFile) {
      ASSERT_EQ(caseLogger.CreateDebugLogFile(), 0);
    }

    caseLogger.Log("entry", "src", c.level, 0);

    const std::string daily = caseHome.read("log/log_20240105.txt");
    const std::string debugFile = caseHome.read("log/log_20240105_1.txt");
    EXPECT_EQ(!(daily + debugFile).empty(), c.written);
    // With Debug on, nothing goes to the daily file, whatever the level.
    if (c.debug) {
      EXPECT_TRUE(daily.empty());
    }
    EXPECT_EQ(caseSink->entries.size(), c.echoed ? 1u : 0u);
  }
}

// The sink receives entries even with Log off. After SetSink(nullptr), the old sink gets nothing
// more.
TEST_F(DurLoggerTest, SinkGetsTheEntryWithItsTimeStamp) {
  Configure(false, false);
  m_logger.SetSink(m_sink);
  m_logger.Log("hello", "Finish", LOG_ERROR, 7);
  m_logger.Log("bare", nullptr, LOG_INFO);
  m_logger.SetSink(nullptr);
  m_logger.Log("after close", nullptr, LOG_INFO);
  ASSERT_EQ(m_sink->entries.size(), 2u);
  const SLogEntry& e = m_sink->entries[0];
  EXPECT_EQ(e.time.hour, 14);
  EXPECT_EQ(e.time.minute, 3);
  EXPECT_EQ(e.time.second, 9);
  EXPECT_TRUE(e.hasSource);
  EXPECT_EQ(e.source, "Finish");
  EXPECT_EQ(e.level, LOG_ERROR);
  EXPECT_EQ(e.message, "hello");
  EXPECT_EQ(e.code, 7);
  EXPECT_FALSE(m_sink->entries[1].hasSource);
}

// A sink that logs while it is given an entry gets that entry written but not echoed back.
TEST_F(DurLoggerTest, EntriesLoggedByTheSinkAreNotEchoedAgain) {
  Configure(true, false);
  class LoggingSink : public RecordingSink {
   public:
    explicit LoggingSink(CDurLogger& l) : logger(l) {}
    // Post calls back into Log. The inner line is still written, after the outer one, but it is
    // not posted again, so the sink ends up with one entry.
    void Post(SLogEntry entry) override {
      logger.Log("from sink", nullptr, LOG_INFO);
      RecordingSink::Post(std::move(entry));
    }
    CDurLogger& logger;
  };
  auto loggingSink = std::make_shared<LoggingSink>(m_logger);
  m_logger.SetSink(loggingSink);
  m_logger.Log("outer", nullptr, LOG_INFO);
  ASSERT_EQ(loggingSink->entries.size(), 1u);
  EXPECT_EQ(loggingSink->entries[0].message, "outer");
  EXPECT_EQ(Daily("20240105"), "14:03:09\t08\touter (0)\r\n14:03:09\t08\tfrom sink (0)\r\n");
}

// Advance takes milliseconds: 2000 moves 23:59:59 to 00:00:01 of the next day, and each line lands
// in the file of its own day.
TEST_F(DurLoggerTest, DailyFileFollowsTheDateOfEachLine) {
  Configure(true, false);
  m_clock.Set({2024, 1, 5, 23, 59, 59, 0, 5});
  m_logger.Log("before", nullptr, LOG_INFO);
  m_clock.Advance(2000);
  m_logger.Log("after", nullptr, LOG_INFO);
  EXPECT_EQ(Daily("20240105"), "23:59:59\t08\tbefore (0)\r\n");
  EXPECT_EQ(Daily("20240106"), "00:00:01\t08\tafter (0)\r\n");
}

// Numbers 1 and 2 are already taken, so the debug file gets 3. It stays the target after midnight,
// and the old files and both daily files stay untouched.
TEST_F(DurLoggerTest, DebugFileTakesTheFirstFreeNumberAndKeepsItAfterMidnight) {
  Configure(true, true);
  m_home.write("log/log_20240105_1.txt", "old1");
  m_home.write("log/log_20240105_2.txt", "old2");
  m_clock.Set({2024, 1, 5, 23, 59, 59, 0, 5});
  ASSERT_EQ(m_logger.CreateDebugLogFile(), 0);
  EXPECT_EQ(m_logger.DebugLogPath(), m_home.path() + "/log/log_20240105_3.txt");
  m_logger.Log("one", nullptr, LOG_DEBUG);
  m_clock.Advance(2000);
  m_logger.Log("two", nullptr, LOG_ERROR);
  EXPECT_EQ(m_home.read("log/log_20240105_3.txt"), "23:59:59\t16\tone (0)\r\n00:00:01\t02\ttwo (0)\r\n");
  EXPECT_EQ(m_home.read("log/log_20240105_1.txt"), "old1");
  EXPECT_TRUE(Daily("20240105").empty());
  EXPECT_TRUE(Daily("20240106").empty());
}

// The lines of a start that come before their file is known are not lost: those logged before the
// settings were read, and in a debug run those logged before its debug file was made, begin the file,
// in order; with Debug off the held debug lines do not count, the others begin the daily file.
TEST_F(DurLoggerTest, LinesBeforeTheirFileIsKnownBeginIt) {
  struct Case {
    bool debug;
    const char* file;
    const char* expected;
  } cases[] = {
      {true, "log/log_20240105_1.txt",
       "14:03:09\t16\tstart (0)\r\n14:03:09\t02\tearly:src(7)\r\n14:03:09\t16\tframe (0)\r\n"
       "14:03:09\t08\tinformation (0)\r\n14:03:09\t16\tafter (0)\r\n"},
      {false, "log/log_20240105.txt",
       "14:03:09\t02\tearly:src(7)\r\n14:03:09\t08\tinformation (0)\r\n14:03:09\t08\tafter (0)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug ? "debug" : "daily");
    tvxtest::TempHome home;
    CDurCfgHolder cfg;
    // The holder is not initialized yet, so the logger cannot know any file.
    CDurLogger logger(cfg, m_clock);
    // The settings are not read yet.
    logger.Log("start", nullptr, LOG_DEBUG);
    logger.Log("early", "src", LOG_ERROR, 7);
    home.write("tarvenix.ini", std::string("[Log]\r\nLog=1\r\nDebug=") + (c.debug ? "1" : "0") + "\r\n");
    ASSERT_TRUE(cfg.Initialize());
    cfg->CreateFolders();
    logger.Log("frame", nullptr, LOG_DEBUG);
    logger.Log("information", nullptr, LOG_INFO);
    if (c.debug) {
      // With Debug on, every line waits until CreateDebugLogFile. With Debug off, the held debug
      // lines start and frame are dropped.
      EXPECT_TRUE(home.read(c.file).empty()) << "held until the debug file is made";
      ASSERT_EQ(logger.CreateDebugLogFile(), 0);
    }
    logger.Log("after", nullptr, c.debug ? LOG_DEBUG : LOG_INFO);
    EXPECT_EQ(home.read(c.file), c.expected);
  }
}

// CreateFolders is never called, so creating the debug file fails with 1 and leaves its path
// empty.
TEST_F(DurLoggerTest, DebugFileCannotBeCreatedWithoutTheLogFolder) {
  m_home.write("tarvenix.ini", "[Log]\r\nDebug=1\r\n");
  ASSERT_TRUE(m_cfg.Initialize());
  EXPECT_EQ(m_logger.CreateDebugLogFile(), 1);
  EXPECT_TRUE(m_logger.DebugLogPath().empty());
}

// DumpDurItem emits LOG_DEBUG entries, one line per cell. ResidentNumber keeps the first 7
// characters and stars the rest (13 gives 6 stars). A value shorter than 7, such as "123", shows
// whole. Name shows as stars and an empty name as nothing. Secret is five stars even when the cell
// is empty. Length shows the byte count: 8 for four two-byte CP949 characters.
TEST_F(DurLoggerTest, DumpDurItemListsTablesAndHidesPersonalFields) {
  Configure(false, true);
  m_logger.SetSink(m_sink);
  DumpDurItem({DumpTable{}}, m_logger);
  DumpTable patient;
  // The second row holds one cell, so its cells 1 to 4 read as empty.
  patient.columnCount = 5;
  patient.rows = {{"8001011234567", plat::Utf8ToCp949("홍길동"), plat::Utf8ToCp949("약"), "48213",
                   plat::Utf8ToCp949("페니실린")},
                  {"123"}};
  patient.masks = {DumpMask::ResidentNumber, DumpMask::Name, DumpMask::None, DumpMask::Secret,
                   DumpMask::Length};
  DumpDurItem({patient}, m_logger);

  std::vector<std::string> lines;
  for (const SLogEntry& e : m_sink->entries) {
    EXPECT_EQ(e.level, LOG_DEBUG);
    lines.push_back(e.message);
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "Total ItemPacket = [1]", "0: DataMsg Count = 0, Column Count = 0", "Total ItemPacket = [1]",
                "0: DataMsg Count = 2, Column Count = 5", "Data[0-0] = <8001011******>", "Data[0-1] = <***>",
                "Data[0-2] = <약>", "Data[0-3] = <*****>", "Data[0-4] = <length 8>", "Data[1-0] = <123>",
                "Data[1-1] = <>", "Data[1-2] = <>", "Data[1-3] = <*****>", "Data[1-4] = <length 0>"}));
}

// With Debug off, DumpDurItem emits nothing, not even to the sink.
TEST_F(DurLoggerTest, DumpDurItemWritesNothingWithDebugOff) {
  Configure(true, false);
  m_logger.SetSink(m_sink);
  DumpDurItem({DumpTable{}}, m_logger);
  EXPECT_TRUE(m_sink->entries.empty());
  EXPECT_TRUE(Daily("20240105").empty());
}

// Several threads log while the settings are reloaded: every line arrives whole.
TEST_F(DurLoggerTest, ConcurrentEntriesStayWholeLines) {
  Configure(true, false);
  m_logger.SetSink(m_sink);
  std::vector<std::thread> threads;
  // Four threads log 100 lines each (400 in all) while the main thread reloads the settings 20
  // times. getline strips the LF, so each whole line must start with the stamp prefix and end with
  // CR.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i)
        m_logger.Log("worker " + std::to_string(t), "loop", LOG_INFO, i);
    });
  }
  int reloads = 0;
  for (int i = 0; i < 20; ++i)
    reloads += m_cfg.Initialize() ? 1 : 0;
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(reloads, 20);

  std::istringstream in(Daily("20240105"));
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    EXPECT_EQ(line.rfind("14:03:09\t08\tworker ", 0), 0u) << line;
    EXPECT_EQ(line.back(), '\r');
  }
  EXPECT_EQ(count, 400);
  EXPECT_EQ(m_sink->entries.size(), 400u);
}

// The trace is a UTF-16 buffer that appends in order until cleared.
TEST_F(DurLoggerTest, TraceCollectsAndClears) {
  m_logger.AppendTrace(u"a=1;");
  m_logger.AppendTrace(u"b=2;");
  EXPECT_EQ(m_logger.Trace(), u"a=1;b=2;");
  m_logger.ClearTrace();
  EXPECT_TRUE(m_logger.Trace().empty());
}

}  // namespace
