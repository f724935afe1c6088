/*
 * Checks Event's two constructor flags: the first selects manual reset and the second the initial
 * signaled state (Event(false, true) starts signaled and auto-reset). It then checks Wait,
 * TryWait, Reset, and WaitEither, which returns the index of the event that ended the wait or -1
 * on timeout.
 */
#include "platform/threads/Event.h"

#include <gtest/gtest.h>

#include <thread>

using plat::Event;
using plat::WaitResult;

TEST(Event, AutoResetIsConsumedByTheWaitItEnds) {
  Event e(false, true);
  EXPECT_EQ(e.Wait(0), WaitResult::Signaled);
  EXPECT_EQ(e.Wait(0), WaitResult::Timeout);
  e.Set();
  EXPECT_TRUE(e.TryWait());
  EXPECT_FALSE(e.TryWait());
}

TEST(Event, ManualResetStaysSetUntilReset) {
  Event e(true, false);
  EXPECT_EQ(e.Wait(1), WaitResult::Timeout);
  EXPECT_FALSE(e.TryWait());
  e.Set();
  EXPECT_EQ(e.Wait(0), WaitResult::Signaled);
  EXPECT_TRUE(e.TryWait());
  EXPECT_EQ(e.Wait(0), WaitResult::Signaled);
  e.Reset();
  EXPECT_EQ(e.Wait(0), WaitResult::Timeout);
}

TEST(Event, SetFromAnotherThreadWakesTheWaiter) {
  Event e;
  std::thread t([&] { e.Set(); });
  EXPECT_EQ(e.Wait(-1), WaitResult::Signaled);
  t.join();
}

TEST(Event, WaitEitherTellsWhichEventEndedTheWait) {
  Event first, second;
  // Neither event is set, so WaitEither times out after 1 ms and returns -1.
  EXPECT_EQ(Event::WaitEither(first, second, 1), -1);

  second.Set();
  EXPECT_EQ(Event::WaitEither(first, second, 0), 1);
  EXPECT_EQ(second.Wait(0), WaitResult::Timeout) << "the wait consumed the auto-reset event";

  first.Set();
  second.Set();
  // When both are set, only the first event is consumed, which is why the next call still returns
  // 1.
  EXPECT_EQ(Event::WaitEither(first, second, 0), 0) << "the first event wins a tie";
  EXPECT_EQ(Event::WaitEither(first, second, 0), 1) << "the second one is still set";

  std::thread t([&] { first.Set(); });
  EXPECT_EQ(Event::WaitEither(first, second, -1), 0);
  t.join();
}
