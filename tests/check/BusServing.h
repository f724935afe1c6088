#pragma once
// The check tests' two ways of being called over the bus from this thread, which serves the bus while
// it waits: a client function on a worker thread, and a program run to its end.
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <thread>

namespace tvxtest {

struct ProcessResult {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs `client` on a worker thread as the billing program while this thread serves the bus.
inline void RunClientServing(const std::function<void()>& client) {
  QEventLoop loop;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    client();
    done = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  if (!done)
    loop.exec();
  worker.join();
}

// Runs a program to its end while this thread serves the bus; an exit code of -1 when it crashed or
// did not start.
inline ProcessResult RunProcessServing(const QString& program, const QStringList& args) {
  QProcess process;
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  process.start(program, args);
  if (process.state() != QProcess::NotRunning)
    loop.exec();
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace tvxtest
