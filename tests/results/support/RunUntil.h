#pragma once
// Spins the event loop until a condition holds, for the result tests that wait on a worker thread.
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace resultstest {

// Spins the event loop until `done` holds; the guard only keeps a broken case from hanging.
inline bool RunUntil(const std::function<bool()>& done, int guardMs = 20000) {
  QEventLoop loop;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  guard.start(guardMs);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done())
      loop.quit();
  });
  poll.start(1);
  if (!done())
    loop.exec();
  return done();
}

}  // namespace resultstest
