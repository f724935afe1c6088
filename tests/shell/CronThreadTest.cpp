// The daily sync at the chosen hour, on virtual minutes and a fake wall clock.
#include "shell/background/CronThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/program/ShellServices.h"
#include "platform/files/IniFile.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/TempHome.h"

namespace {

// Records each sync request with the local time it came at.
class RecordingShell : public net::HeadlessShell {
 public:
  // RecordingShell keeps a reference to the clock, so the clock must outlive it; in the fixture
  // m_clock is declared before m_shell and is therefore built first.
  explicit RecordingShell(plat::Clock& clock) : m_clock(clock) {}
  // Each request is recorded as "day hour:minute reason" from the fake clock, with no zero
  // padding. A tick at 03:21 on day 12 gives "12 3:21 ...", and one at 03:00 gives "3:0".
  int StartSyncUser(const std::string& reason) override {
    const plat::LocalTime t = m_clock.Now();
    requests.push_back(std::to_string(t.day) + " " + std::to_string(t.hour) + ":" + std::to_string(t.minute) +
                       " " + reason);
    return answer;
  }
  std::vector<std::string> requests;
  // This is returned to the cron thread as the result of the request; a test sets it to 0 to stand
  // for a refused request.
  int answer = 16000;

 private:
  plat::Clock& m_clock;
};

class CronThreadTest : public ::testing::Test {
 protected:
  // The sink is attached before SetClock and Start, so the "started" entry is captured; the chosen
  // hour 3 is written to the file and loaded before any test runs.
  void SetUp() override {
    core::g_durLogger.SetSink(m_log);
    SetClock(3);
  }
  // Publishing a default CDurCfg keeps the hour loaded here from reaching the next test through
  // the global settings.
  void TearDown() override {
    core::g_durLogger.SetSink(nullptr);
    core::g_cfgDur.Publish(core::CDurCfg());
  }
  // Writes the hour into tarvenix.ini under the temporary home and reloads the global settings
  // from it; an ASSERT failure ends only this helper, not the test.
  void SetClock(int hour) {
    ASSERT_TRUE(plat::WriteProfileString(m_home.file("tarvenix.ini"), "Option", "SyncDB_Clock",
                                         std::to_string(hour)));
    ASSERT_TRUE(core::g_cfgDur.Initialize());
  }
  // Moves the wall clock and the timers on together, minute by minute.
  void Minutes(int n) {
    // Each step moves both by 60000 ms, so the one-minute tick timer fires once per step with the
    // wall clock already at the new minute.
    for (int i = 0; i < n; ++i) {
      m_clock.Advance(60000);
      m_timers.Advance(60000);
    }
  }
  // Returns the codes of INFO entries whose message matches exactly, read while holding the sink's
  // mutex.
  std::vector<int> Logged(const std::string& message) {
    std::lock_guard lock(m_log->mutex);
    std::vector<int> codes;
    for (const auto& e : m_log->entries)
      if (e.message == message && e.level == core::LOG_INFO)
        codes.push_back(e.code);
    return codes;
  }

  tvxtest::TempHome m_home;
  std::shared_ptr<tvxtest::RecordingSink> m_log = std::make_shared<tvxtest::RecordingSink>();
  // The clock starts at 03:20, inside the chosen hour 3, so the first tick one minute after Start
  // falls at 03:21.
  plat::FakeClock m_clock{plat::LocalTime{2026, 12, 12, 3, 20, 0, 0, 6}};
  plat::FakeTimerSet m_timers;
  // m_shell and m_cron hold references to m_clock and m_timers, so those members must stay
  // declared above them.
  RecordingShell m_shell{m_clock};
  shell::CCronThread m_cron{m_timers, m_clock};
};

TEST_F(CronThreadTest, AsksOnceWithinTheChosenHourAndAgainTheNextDay) {
  m_cron.Start(m_shell);
  // The start entry carries the chosen hour as its code.
  EXPECT_EQ(Logged("started.... setting clock"), std::vector<int>{3});
  EXPECT_EQ(m_timers.Remaining(shell::CCronThread::kTickTimer), 60000);
  Minutes(1);
  EXPECT_EQ(m_shell.requests, std::vector<std::string>{"12 3:21 지정시각"});
  // 1 + 38 minutes after 03:20 is 03:59, the last minute of the hour, and still only one request
  // has been made.
  Minutes(38);  // 03:59
  EXPECT_EQ(m_shell.requests.size(), 1u);
  // 23 * 60 + 1 more minutes lead from 03:59 to 03:00 of day 13, the first tick of the hour on the
  // next day.
  Minutes(23 * 60 + 1);  // the next day, 03:00
  EXPECT_EQ(m_shell.requests, (std::vector<std::string>{"12 3:21 지정시각", "13 3:0 지정시각"}));
  Minutes(59);
  EXPECT_EQ(m_shell.requests.size(), 2u);
}

TEST_F(CronThreadTest, ARefusedRequestIsNotRepeatedThatHour) {
  // A zero answer counts as a refusal, and the test expects the cron not to retry it during that
  // hour.
  m_shell.answer = 0;  // a sync already runs
  m_cron.Start(m_shell);
  Minutes(39);
  EXPECT_EQ(m_shell.requests, std::vector<std::string>{"12 3:21 지정시각"});
}

TEST_F(CronThreadTest, AChangedHourIsLoggedAndFollowed) {
  m_cron.Start(m_shell);
  Minutes(1);
  // The hour changes to 4 at 03:21; the next tick notices the change and logs it with the new hour
  // as its code.
  SetClock(4);
  Minutes(1);
  EXPECT_EQ(Logged("changed.... setting clock"), std::vector<int>{4});
  Minutes(1);
  EXPECT_EQ(Logged("changed.... setting clock"), std::vector<int>{4}) << "logged once per change";
  // 1 + 1 + 1 + 37 = 40 minutes after 03:20 is 04:00, the first minute of the new hour.
  Minutes(37);  // 04:00
  EXPECT_EQ(m_shell.requests, (std::vector<std::string>{"12 3:21 지정시각", "12 4:0 지정시각"}));
}

TEST_F(CronThreadTest, StoppingEndsItAtOnce) {
  // Starting at 02:59:30 means that no tick could have fallen inside hour 3 before the stop.
  m_clock.Set({2026, 12, 12, 2, 59, 30, 0, 6});
  m_cron.Start(m_shell);
  m_cron.SignalStop();
  EXPECT_FALSE(m_cron.IsRunning());
  EXPECT_FALSE(m_timers.IsSet(shell::CCronThread::kTickTimer));
  // 120 minutes would cover all of hour 3, so an empty list shows that the stopped thread asks
  // nothing.
  Minutes(120);
  EXPECT_TRUE(m_shell.requests.empty());
}

}  // namespace
