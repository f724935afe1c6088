#pragma once
// Acts on a modal window that the code under test is about to open and wait for (a message box, a
// file dialog): `act` runs on it from inside its own loop once it shows, polled every 20 ms from the
// running loop. When none opens within 20 s, `missing` runs and whatever modal window is open is closed,
// so a window that never comes fails instead of hanging.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace uitest {

template <typename T>
void OnModal(std::function<void(T&)> act, std::function<void()> missing) {
  auto* timer = new QTimer;
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, waited, act, missing] {
    auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
    if (window != nullptr && window->isVisible()) {
      timer->stop();
      timer->deleteLater();
      act(*window);
      return;
    }
    if (++*waited > 1000) {
      timer->stop();
      timer->deleteLater();
      missing();
      if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
    }
  });
  timer->start(20);
}

}  // namespace uitest
