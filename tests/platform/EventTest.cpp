#include "platform/Event.h"

#include <gtest/gtest.h>

#include <thread>

using plat::Event;
using plat::WaitResult;

TEST(Event, AutoResetIsConsumedByTheWaitItEnds) {
  Event e(false, true);
  EXPECT_EQ(e.Wait(0), WaitResult::Signaled);
  EXPECT_EQ(e.Wait(0), WaitResult::Timeout);
}

TEST(Event, ManualResetStaysSetUntilReset) {
  Event e(true, false);
  EXPECT_EQ(e.Wait(1), WaitResult::Timeout);
  e.Set();
  EXPECT_EQ(e.Wait(0), WaitResult::Signaled);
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
  EXPECT_EQ(Event::WaitEither(first, second, 1), -1);

  second.Set();
  EXPECT_EQ(Event::WaitEither(first, second, 0), 1);
  EXPECT_EQ(second.Wait(0), WaitResult::Timeout) << "the wait consumed the auto-reset event";

  first.Set();
  second.Set();
  EXPECT_EQ(Event::WaitEither(first, second, 0), 0) << "the first event wins a tie";
  EXPECT_EQ(Event::WaitEither(first, second, 0), 1) << "the second one is still set";

  std::thread t([&] { first.Set(); });
  EXPECT_EQ(Event::WaitEither(first, second, -1), 0);
  t.join();
}

// Whether the event is set before the wait, while it watches, after it has gone to sleep or never, the
// wait ends as a plain wait would, and an auto-reset event is consumed by it.
TEST(Event, SpinThenWaitEndsAsAPlainWait) {
  enum class SetWhen {
    Before,
    FromAnotherThread,
    Never
  };
  const struct {
    const char* what;
    SetWhen when;
    int spinUs;
    int timeoutMs;
    WaitResult result;
  } cases[] = {
      {"set before", SetWhen::Before, 1000, 0, WaitResult::Signaled},
      {"set while it watches or sleeps", SetWhen::FromAnotherThread, 200, -1, WaitResult::Signaled},
      {"set while it sleeps, no watching", SetWhen::FromAnotherThread, 0, -1, WaitResult::Signaled},
      {"never set", SetWhen::Never, 100, 1, WaitResult::Timeout},
      {"never set, time-out shorter than the watching", SetWhen::Never, 1000000, 0, WaitResult::Timeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Event e;
    if (c.when == SetWhen::Before)
      e.Set();
    std::thread setter([&] {
      if (c.when == SetWhen::FromAnotherThread)
        e.Set();
    });
    EXPECT_EQ(e.SpinThenWait(c.spinUs, c.timeoutMs), c.result);
    setter.join();
    EXPECT_EQ(e.Wait(0), WaitResult::Timeout) << "an auto-reset event is consumed by the wait it ends";
  }
}
