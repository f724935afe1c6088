#pragma once
// Timers by id, as the main frame and the dialogs use them: setting an id (again) (re)starts its
// single-shot timer, killing stops it, and the handler receives the id when it fires. QtTimerSet fires
// on the thread that created it; FakeTimerSet runs on virtual time that a test advances by hand.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace plat {

class TimerSet {
 public:
  using Handler = std::function<void(unsigned id)>;
  virtual ~TimerSet() = default;
  void SetHandler(Handler handler) { m_handler = std::move(handler); }

  virtual void SetTimer(unsigned id, unsigned ms) = 0;
  virtual void KillTimer(unsigned id) = 0;
  virtual bool IsSet(unsigned id) const = 0;

 protected:
  void Fire(unsigned id) {
    if (m_handler)
      m_handler(id);
  }

 private:
  Handler m_handler;
};

class QtTimerSet : public TimerSet {
 public:
  QtTimerSet();
  ~QtTimerSet() override;
  void SetTimer(unsigned id, unsigned ms) override;
  void KillTimer(unsigned id) override;
  bool IsSet(unsigned id) const override;

 private:
  std::map<unsigned, std::unique_ptr<QTimer>> m_timers;
};

class FakeTimerSet : public TimerSet {
 public:
  void SetTimer(unsigned id, unsigned ms) override;
  void KillTimer(unsigned id) override;
  bool IsSet(unsigned id) const override;

  // Moves virtual time forward, firing every timer that falls due, earliest first (ties by id). A
  // handler may set or kill timers; a timer it sets fires within the same advance when due.
  void Advance(uint64_t ms);
  uint64_t Now() const { return m_now; }
  // Virtual time left until the timer fires, or -1 when it is not set.
  int64_t Remaining(unsigned id) const;

 private:
  // Read from other threads too (a clock that moves with the timers, read by a worker).
  std::atomic<uint64_t> m_now{0};
  std::map<unsigned, uint64_t> m_due;
};

}  // namespace plat
