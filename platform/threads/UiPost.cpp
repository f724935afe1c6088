#include "platform/threads/UiPost.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include "platform/threads/WakeReceiver.h"

namespace plat {

PostTicket PostTicket::Issue() {
  PostTicket ticket;
  ticket.m_valid = std::make_shared<std::atomic<bool>>(true);
  return ticket;
}

void PostTicket::Revoke() const {
  if (m_valid)
    m_valid->store(false);
}

UiWindow::UiWindow(Handler handler)
    : m_context(std::make_unique<WakeReceiver>(m_mu, [this] { DeliverOne(); })),
      m_handler(std::move(handler)) {}

UiWindow::~UiWindow() = default;

bool UiWindow::Post(unsigned id, WParam wParam, LParam lParam, PostTicket ticket) {
  // The queue has its own lock so the hand-over is a visible happens-before edge; Qt carries only the
  // wake-up, and wake-ups still queued for m_context are dropped when the window dies first.
  std::lock_guard<std::mutex> g(m_mu);
  m_queue.push_back({id, wParam, lParam, std::move(ticket)});
  QCoreApplication::postEvent(m_context.get(), new QEvent(WakeReceiver::WakeType()));
  return true;
}

void UiWindow::DeliverOne() {
  Message m;
  {
    std::lock_guard<std::mutex> g(m_mu);
    if (m_queue.empty())
      return;
    m = std::move(m_queue.front());
    m_queue.pop_front();
  }
  // Checked at the moment of delivery: a ticket revoked while the message waited drops it.
  if (!m.ticket.IsValid())
    return;
  m_handler(m.id, m.wParam, m.lParam);
}

LParam RunCompletion(WParam callback, LParam argument) {
  if (CompletionFn fn = CompletionFromWParam(callback))
    fn(argument);
  return 0;
}

}  // namespace plat
