#pragma once
// The object a posting thread wakes with a Qt event. The lock is taken before the event is looked at,
// so everything the poster wrote before posting (under the same lock) is visible here, also to
// ThreadSanitizer, which does not see Qt's own hand-over.
#include <QEvent>
#include <QObject>

#include <functional>
#include <mutex>

namespace plat {

class WakeReceiver : public QObject {
 public:
  WakeReceiver(std::mutex& mu, std::function<void()> onWake) : m_mu(mu), m_onWake(std::move(onWake)) {}
  static QEvent::Type WakeType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

 protected:
  bool event(QEvent* e) override {
    { std::lock_guard<std::mutex> g(m_mu); }
    if (e->type() != WakeType())
      return QObject::event(e);
    m_onWake();
    return true;
  }

 private:
  std::mutex& m_mu;
  std::function<void()> m_onWake;
};

}  // namespace plat
