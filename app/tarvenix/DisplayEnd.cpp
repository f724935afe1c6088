/*
 * Arms an exit() hook while the event loop runs. The constructor registers the hook once per
 * process and records the app, and the destructor disarms it. The hook closes the app and ends
 * with 0 only on the Qt application's thread.
 */
#include "app/tarvenix/DisplayEnd.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/logs/DurLogger.h"
#include "shell/startup/QuvaDurApp.h"

namespace tarvenix {

namespace {

std::atomic<shell::CQuvaDurApp*> g_armed{nullptr};

// Runs at exit(): an end from inside the loop, on the user-interface thread, is the display's.
void EndAsAtALogOut() {
  shell::CQuvaDurApp* app = g_armed.exchange(nullptr);
  const QCoreApplication* qt = QCoreApplication::instance();
  if (app == nullptr || qt == nullptr || QThread::currentThread() != qt->thread())
    return;
  core::g_durLogger.Log("the display has ended: the program closes", nullptr, core::LOG_INFO);
  std::fprintf(stderr, "tarvenix: the display has ended: closing\n");
  app->ExitInstance();
  std::fflush(nullptr);
  // _Exit skips the remaining atexit handlers and static destructors, and turns the status exit
  // was given into 0.
  std::_Exit(0);
}

}  // namespace

DisplayEndExit::DisplayEndExit(shell::CQuvaDurApp& app) {
  static const bool registered = std::atexit(EndAsAtALogOut) == 0;
  if (registered)
    g_armed = &app;
}

DisplayEndExit::~DisplayEndExit() {
  g_armed = nullptr;
}

}  // namespace tarvenix
