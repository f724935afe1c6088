#include "platform/UiPost.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include "platform/WakeReceiver.h"

namespace plat {

PostTicket PostTicket::Issue() {
  PostTicket ticket;
  ticket.valid_ = std::make_shared<std::atomic<bool>>(true);
  return ticket;
}

void PostTicket::Revoke() const {
  if (valid_)
    valid_->store(false);
}

UiWindow::UiWindow(Handler handler)
    : context_(std::make_unique<WakeReceiver>(mu_, [this] { DeliverOne(); })), handler_(std::move(handler)) {}

UiWindow::~UiWindow() = default;

bool UiWindow::Post(unsigned id, WParam wParam, LParam lParam, PostTicket ticket) {
  // The queue has its own lock so the hand-over is a visible happens-before edge; Qt carries only the
  // wake-up, and wake-ups still queued for context_ are dropped when the window dies first.
  std::lock_guard<std::mutex> g(mu_);
  queue_.push_back({id, wParam, lParam, std::move(ticket)});
  QCoreApplication::postEvent(context_.get(), new QEvent(WakeReceiver::WakeType()));
  return true;
}

void UiWindow::DeliverOne() {
  Message m;
  {
    std::lock_guard<std::mutex> g(mu_);
    if (queue_.empty())
      return;
    m = std::move(queue_.front());
    queue_.pop_front();
  }
  // Checked at the moment of delivery: a ticket revoked while the message waited drops it.
  if (!m.ticket.IsValid())
    return;
  handler_(m.id, m.wParam, m.lParam);
}

LParam RunCompletion(WParam callback, LParam argument) {
  if (CompletionFn fn = CompletionFromWParam(callback))
    fn(argument);
  return 0;
}

}  // namespace plat
