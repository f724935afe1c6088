/*
 * The lock count lives in one atomic and the idle handler behind its own mutex, so counting never
 * waits on the handler.
 */
#include "automation/ServerLock.h"

#include <atomic>
#include <mutex>

namespace automation {
namespace {

std::atomic<int> g_count{0};

std::mutex& HandlerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void()>& Handler() {
  static std::function<void()> handler;
  return handler;
}

}  // namespace

void ServerLock::Lock() {
  ++g_count;
}

void ServerLock::Unlock() {
  // Only the decrement that lands exactly on zero runs the handler; a later Lock and Unlock pair
  // that reaches zero again runs it again.
  if (--g_count != 0)
    return;
  std::function<void()> handler;
  {
    std::lock_guard lock(HandlerMutex());
    // The handler is copied and called outside the mutex, so it may itself call SetIdleHandler
    // without deadlocking.
    handler = Handler();
  }
  if (handler)
    handler();
}

int ServerLock::Count() {
  return g_count.load();
}

std::function<void()> ServerLock::SetIdleHandler(std::function<void()> handler) {
  std::lock_guard lock(HandlerMutex());
  std::function<void()> previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

}  // namespace automation
