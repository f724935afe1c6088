#pragma once
// Posting to a window: the stand-in for PostMessage to a window handle. A MessageTarget takes posted
// messages from any thread; a UiWindow delivers them in order on the thread that created it (the UI
// thread). A completion travels as WM_DUR_COMPLETE-style arguments: wParam the callback, lParam its
// argument. Only code of this process can post, so a callback is always one of our own functions.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/threads/Messages.h"

class QObject;

namespace plat {

// A sender's claim on the messages it posts. A message posted with a ticket reaches the target's
// handler only while the ticket is valid: once the ticket is revoked, its messages are dropped, also
// those already queued. Revoked on the target's own thread, nothing of it is handed over afterwards;
// this is how a requester that gives up on a worker's job keeps the job's late completion (which may
// carry a pointer to an object the requester then frees) from ever running. A default ticket is no
// claim: its messages are always delivered. Copies share one state.
class PostTicket {
 public:
  PostTicket() = default;
  static PostTicket Issue();
  void Revoke() const;
  bool IsValid() const { return !m_valid || m_valid->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> m_valid;
};

class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  // Queues the message for the target's thread; false when it cannot be queued. Any thread.
  virtual bool Post(unsigned id, WParam wParam, LParam lParam, PostTicket ticket) = 0;
  bool Post(unsigned id, WParam wParam, LParam lParam) { return Post(id, wParam, lParam, PostTicket()); }
};

class UiWindow : public MessageTarget {
 public:
  using Handler = std::function<LParam(unsigned id, WParam wParam, LParam lParam)>;
  // Messages are handed to `handler` on the creating thread. Messages still queued when the window
  // goes away, and messages whose ticket has been revoked, are dropped.
  explicit UiWindow(Handler handler);
  ~UiWindow() override;
  using MessageTarget::Post;
  bool Post(unsigned id, WParam wParam, LParam lParam, PostTicket ticket) override;

 private:
  struct Message {
    unsigned id;
    WParam wParam;
    LParam lParam;
    PostTicket ticket;
  };
  void DeliverOne();

  std::mutex m_mu;
  std::deque<Message> m_queue;
  std::unique_ptr<QObject> m_context;
  Handler m_handler;
};

// A completion callback: a plain function of one pointer-sized argument.
using CompletionFn = void (*)(LParam argument);

inline WParam CompletionToWParam(CompletionFn fn) {
  return reinterpret_cast<WParam>(fn);
}
inline CompletionFn CompletionFromWParam(WParam w) {
  return reinterpret_cast<CompletionFn>(w);
}
inline LParam CompletionToLParam(CompletionFn fn) {
  return reinterpret_cast<LParam>(fn);
}
inline CompletionFn CompletionFromLParam(LParam l) {
  return reinterpret_cast<CompletionFn>(l);
}

// What a window does with WM_DUR_COMPLETE: calls callback(argument) when the callback is not null.
// Returns 0.
LParam RunCompletion(WParam callback, LParam argument);

}  // namespace plat
