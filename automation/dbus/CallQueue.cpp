#include "automation/dbus/CallQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace automation::bus {

CallQueue::CallQueue(std::function<void(BusCall&)> run) : run_(std::move(run)) {}

bool CallQueue::Open() {
  if (notifier_)
    return true;
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0)
    return false;
  notifier_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { RunOne(); });
  return true;
}

CallQueue::~CallQueue() {
  notifier_.reset();
  if (wakeFd_ >= 0)
    ::close(wakeFd_);
}

void CallQueue::Push(BusCall call) {
  std::lock_guard<std::mutex> lock(mu_);
  calls_.push_back(std::move(call));
  if (calls_.size() == 1) {
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
  }
}

void CallQueue::RunOne() {
  BusCall call;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (calls_.empty())
      return;
    call = std::move(calls_.front());
    calls_.pop_front();
    if (calls_.empty()) {
      uint64_t count = 0;
      (void)!::read(wakeFd_, &count, sizeof count);
    }
  }
  // A call may open a modal window; the next calls then run inside its loop, from this notifier.
  run_(call);
}

}  // namespace automation::bus
