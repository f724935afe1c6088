/*
 * Tests the worker-thread and UI-posting layer. A recording worker subclass stores each thread
 * message and its parameter under a mutex and sets events, so tests can wait on events rather than
 * sleep. Those tests check post order, delivery on the worker thread, that nothing runs before
 * Resume, that posts after WM_QUIT are refused, and that joins are bounded. The UiWindow tests
 * post from another thread or under tickets, run the Qt loop until a message quits it, then check
 * what reached the callback. A last table pins each message id to its number and name.
 */
#include "platform/threads/WorkerThread.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThread>

#include <mutex>
#include <vector>

#include "platform/threads/Event.h"
#include "platform/threads/UiPost.h"
#include "tests/support/fixtures/QtApp.h"

using namespace plat;

namespace {

// Signals `handled` after each message and `exited` when the thread ends, so a test can wait on an
// event instead of sleeping.
class RecorderThread : public WorkerThread {
 public:
  explicit RecorderThread(const WorkerKey& key) : WorkerThread(key) {}
  // Returns a copy taken under the lock, because the worker may still be appending while the test
  // reads.
  std::vector<std::pair<unsigned, WParam>> Seen() {
    std::lock_guard<std::mutex> g(m_mu);
    return m_seen;
  }
  Event handled;
  Event exited;
  // Set by either hook if it runs off the worker thread. It is a plain bool, read only after Stop
  // or Join has ended the thread.
  bool wrongThread = false;
  Event* block = nullptr;  // the handler of message 0x500 waits on it

 protected:
  // The record is stored before `handled` is set, so a test that returns from `handled.Wait`
  // already finds the message in Seen.
  void OnThreadMessage(unsigned id, WParam w, LParam) override {
    if (!IsWorkerThread())
      wrongThread = true;
    if (id == 0x500 && block)
      block->Wait(-1);
    {
      std::lock_guard<std::mutex> g(m_mu);
      m_seen.push_back({id, w});
    }
    handled.Set();
  }
  void OnExitInstance() override {
    if (!IsWorkerThread())
      wrongThread = true;
    exited.Set();
  }

 private:
  std::mutex m_mu;
  std::vector<std::pair<unsigned, WParam>> m_seen;
};

using Recorder = Worker<RecorderThread>;

}  // namespace

// Posts made while suspended are accepted and queued. They run in post order once Resume starts
// the thread, and Stop returns only after both have run and OnExitInstance has fired.
TEST(WorkerThread, MessagesPostedBeforeResumeRunInOrderAfterIt) {
  tvxtest::EnsureQtApp();
  Recorder w;
  EXPECT_TRUE(w.PostThreadMessage(WM_SOCK_CONNECT, 1));
  EXPECT_TRUE(w.PostThreadMessage(WM_DUR_SENDREQUEST, 2));
  EXPECT_EQ(w.handled.Wait(20), WaitResult::Timeout) << "nothing runs while suspended";
  EXPECT_TRUE(w.Resume());
  // A second Resume on a running thread returns false.
  EXPECT_FALSE(w.Resume());
  EXPECT_TRUE(w.Stop());
  EXPECT_EQ(w.Seen(),
            (std::vector<std::pair<unsigned, WParam>>{{WM_SOCK_CONNECT, 1}, {WM_DUR_SENDREQUEST, 2}}));
  EXPECT_EQ(w.exited.Wait(0), WaitResult::Signaled);
  EXPECT_FALSE(w.wrongThread);
}

// WM_QUIT is accepted but never reaches OnThreadMessage, so only 0x450 is recorded. The post of
// 0x451 after it is refused.
TEST(WorkerThread, QuitEndsTheLoopAndLaterMessagesAreRefused) {
  tvxtest::EnsureQtApp();
  Recorder w;
  w.Resume();
  w.PostThreadMessage(0x450, 1);
  EXPECT_TRUE(w.PostThreadMessage(WM_QUIT));
  EXPECT_FALSE(w.PostThreadMessage(0x451, 2));
  EXPECT_TRUE(w.Join(WorkerThread::kJoinBoundMs));
  EXPECT_FALSE(w.IsRunning());
  EXPECT_EQ(w.Seen().size(), 1u);
}

// The handler of 0x500 waits on `release`, so a 10 ms Stop gives up and the thread keeps running.
// Once released, a bounded Join succeeds.
TEST(WorkerThread, JoinIsBoundedWhileAHandlerRuns) {
  tvxtest::EnsureQtApp();
  Event release;
  Recorder w;
  w.block = &release;
  w.Resume();
  w.PostThreadMessage(0x500);
  EXPECT_FALSE(w.Stop(10)) << "the handler still runs";
  EXPECT_TRUE(w.IsRunning());
  release.Set();
  EXPECT_TRUE(w.Join(WorkerThread::kJoinBoundMs));
}

// Without a Qt app or Resume, Join(0) succeeds at once and the queued 0x450 never runs.
TEST(WorkerThread, NeverResumedThreadJoinsAtOnce) {
  Recorder w;
  w.PostThreadMessage(0x450);
  EXPECT_TRUE(w.Join(0));
  EXPECT_FALSE(w.IsRunning());
}

namespace {
// Written by Completed on the UI thread; the test reads it after the loop has quit.
LParam g_completedWith = 0;
void Completed(LParam arg) {
  g_completedWith = arg;
}
}  // namespace

// Posts from a second thread must be delivered on the app's thread, in post order. A completion
// with a null callback still counts as delivered.
TEST(UiWindow, DeliversPostedMessagesOnTheCreatingThreadInOrder) {
  QCoreApplication& app = tvxtest::EnsureQtApp();
  std::vector<unsigned> ids;
  bool onUiThread = true;
  UiWindow window([&](unsigned id, WParam w, LParam l) -> LParam {
    onUiThread = onUiThread && QThread::currentThread() == app.thread();
    ids.push_back(id);
    if (id == WM_DUR_COMPLETE) {
      RunCompletion(w, l);
      if (l == 42)
        QCoreApplication::quit();
    }
    return 0;
  });
  std::thread poster([&] {
    window.Post(WM_DUR_REPLY, 0, 0);
    window.Post(WM_DUR_COMPLETE, CompletionToWParam(nullptr), 5);  // a null callback is skipped
    window.Post(WM_DUR_COMPLETE, CompletionToWParam(&Completed), 42);
  });
  // Joining first puts all three posts in the queue before the loop starts.
  poster.join();
  // Runs the Qt loop until the completion with 42 quits it, with 5000 ms as a bound.
  tvxtest::ExecAppGuarded(5000, "the completion with 42 never arrived");
  EXPECT_TRUE(onUiThread);
  EXPECT_EQ(ids, (std::vector<unsigned>{WM_DUR_REPLY, WM_DUR_COMPLETE, WM_DUR_COMPLETE}));
  EXPECT_EQ(g_completedWith, 42);
}

// Messages 1 and 4 carry the revoked ticket: 1 was queued before the revoke and 4 after it, and
// both are dropped. Messages 2 (live ticket) and 3 (no ticket) get through, and 5 quits the loop.
TEST(UiWindow, DropsQueuedMessagesOfARevokedTicket) {
  tvxtest::EnsureQtApp();
  std::vector<LParam> delivered;
  UiWindow window([&](unsigned id, WParam, LParam l) -> LParam {
    delivered.push_back(l);
    if (id == WM_QUIT)
      QCoreApplication::quit();
    return 0;
  });
  const PostTicket given = PostTicket::Issue();
  const PostTicket kept = PostTicket::Issue();
  window.Post(WM_DUR_COMPLETE, 0, 1, given);
  window.Post(WM_DUR_COMPLETE, 0, 2, kept);
  window.Post(WM_DUR_COMPLETE, 0, 3);
  given.Revoke();  // after queueing, before delivery
  window.Post(WM_DUR_COMPLETE, 0, 4, given);
  window.Post(WM_QUIT, 0, 5);
  tvxtest::ExecAppGuarded(5000, "WM_QUIT was never delivered");
  EXPECT_EQ(delivered, (std::vector<LParam>{2, 3, 5}));
  EXPECT_FALSE(given.IsValid());
  EXPECT_TRUE(kept.IsValid());
  // A default-constructed ticket counts as valid, so untagged posts are never dropped.
  EXPECT_TRUE(PostTicket().IsValid());
}

// Each id must equal its fixed number and have its own name. An id with no name comes back as four
// hex digits, so 0x499 reads "0x0499".
TEST(Messages, NumbersAndNamesStayFixed) {
  const struct {
    unsigned id;
    unsigned number;
    const char* name;
  } cases[] = {
      {WM_SOCK_CONNECT, 0x40A, "WM_SOCK_CONNECT"},
      {WM_DB_CHECKVERSION, 0x40B, "WM_DB_CHECKVERSION"},
      {WM_DUR_SENDREQUEST, 0x40D, "WM_DUR_SENDREQUEST"},
      {WM_DUR_COMPLETE, 0x40E, "WM_DUR_COMPLETE"},
      {WM_DB_REPLY, 0x40F, "WM_DB_REPLY"},
      {WM_DUR_REPLY, 0x410, "WM_DUR_REPLY"},
      {WM_DUR_SENDALIVE, 0x411, "WM_DUR_SENDALIVE"},
      {WM_DUR_PINGDONE, 0x412, "WM_DUR_PINGDONE"},
      {WM_CONFIG_APPLIED, 0x414, "WM_CONFIG_APPLIED"},
      {WM_RETRYCYCLE_CHANGED, 0x416, "WM_RETRYCYCLE_CHANGED"},
      {WM_DUR_SENDALIVE2, 0x417, "WM_DUR_SENDALIVE2"},
      {WM_ALIMICYCLE_CHANGED, 0x418, "WM_ALIMICYCLE_CHANGED"},
      {WM_DB_COMPLETE, 0x41E, "WM_DB_COMPLETE"},
      {WM_DB_PROGRESS, 0x41F, "WM_DB_PROGRESS"},
      {WM_ALIVE_REPLY, 0x420, "WM_ALIVE_REPLY"},
      {WM_ALIVE_COMPLETE, 0x421, "WM_ALIVE_COMPLETE"},
      {WM_ALIVE_SEND, 0x422, "WM_ALIVE_SEND"},
      {WM_COMPONENT_UPDATED, 0x423, "WM_COMPONENT_UPDATED"},
      {WM_DB_ALIVE, 0x429, "WM_DB_ALIVE"},
      {WM_DESTROY, 0x0002, "WM_DESTROY"},
      {WM_CLOSE, 0x0010, "WM_CLOSE"},
      {WM_COMMAND, 0x0111, "WM_COMMAND"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.id, c.number) << c.name;
    EXPECT_STREQ(MessageName(c.id), c.name);
  }
  EXPECT_STREQ(MessageName(0x499), "0x0499");
}
