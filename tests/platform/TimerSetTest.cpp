/*
 * Tests two timer sets behind one interface, in which timers are single-shot, keyed by id, and
 * reported to the handler given to SetHandler. FakeTimerSet has a clock that moves only in
 * Advance, which fires each timer that falls due at its due time. QtTimerSet fires through the Qt
 * event loop of the thread that created it.
 */
#include "platform/threads/TimerSet.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <vector>

#include "tests/support/fixtures/QtApp.h"

using plat::FakeTimerSet;

// With Advance(99) then Advance(250), both timers due at 100 fire before the one due at 300. The
// handler sees Now() equal to each due time, and the clock ends at 349.
TEST(FakeTimerSet, FiresDueTimersInOrderOfTheirDueTime) {
  FakeTimerSet timers;
  std::vector<std::pair<unsigned, uint64_t>> fired;
  timers.SetHandler([&](unsigned id) { fired.push_back({id, timers.Now()}); });
  timers.SetTimer(100005, 300);
  timers.SetTimer(100001, 100);
  timers.SetTimer(100007, 100);
  timers.Advance(99);
  EXPECT_TRUE(fired.empty());
  timers.Advance(250);
  EXPECT_EQ(fired, (std::vector<std::pair<unsigned, uint64_t>>{{100001, 100}, {100007, 100}, {100005, 300}}));
  EXPECT_FALSE(timers.IsSet(100005)) << "single-shot";
  EXPECT_EQ(timers.Now(), 349u);
}

// Setting a running timer again restarts its full period. Re-armed at 80, it would next fall due
// at 180, so it has not fired by 160. A killed timer reports -1.
TEST(FakeTimerSet, SettingAgainRestartsAndKillingStops) {
  FakeTimerSet timers;
  int fired = 0;
  timers.SetHandler([&](unsigned) { ++fired; });
  timers.SetTimer(1, 100);
  timers.Advance(80);
  timers.SetTimer(1, 100);
  EXPECT_EQ(timers.Remaining(1), 100);
  timers.Advance(80);
  EXPECT_EQ(fired, 0);
  timers.KillTimer(1);
  EXPECT_EQ(timers.Remaining(1), -1);
  timers.Advance(1000);
  EXPECT_EQ(fired, 0);
}

// A handler that re-arms from inside Advance is fired again within the same call, 60 after each
// firing: at 60, 120 and 180, which leaves 40 until 240.
TEST(FakeTimerSet, AHandlerThatRearmsFiresAgainWithinOneAdvance) {
  FakeTimerSet timers;
  std::vector<uint64_t> at;
  timers.SetHandler([&](unsigned id) {
    at.push_back(timers.Now());
    timers.SetTimer(id, 60);
  });
  timers.SetTimer(7, 60);
  timers.Advance(200);
  EXPECT_EQ(at, (std::vector<uint64_t>{60, 120, 180}));
  EXPECT_EQ(timers.Remaining(7), 40);
}

TEST(QtTimerSet, FiresOnceOnTheCreatingThreadAndCanBeKilled) {
  tvxtest::EnsureQtApp();
  plat::QtTimerSet timers;
  std::vector<unsigned> fired;
  timers.SetHandler([&](unsigned id) {
    fired.push_back(id);
    if (id == 2)
      QCoreApplication::quit();
  });
  // Timer 3 is killed before the loop runs, so only 1 and then 2 fire, and timer 2 quits the loop.
  timers.SetTimer(1, 0);
  timers.SetTimer(3, 0);
  timers.KillTimer(3);
  timers.SetTimer(2, 5);
  EXPECT_TRUE(timers.IsSet(1));
  tvxtest::ExecAppGuarded(5000, "timer 2 never fired");
  EXPECT_EQ(fired, (std::vector<unsigned>{1, 2}));
  EXPECT_FALSE(timers.IsSet(1));
  EXPECT_FALSE(timers.IsSet(3));
}
