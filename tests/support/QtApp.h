#pragma once
// The process's one Qt application object. Qt event loops (the UI loop of a test and every worker's
// loop) need it; tests call EnsureQtApp() before they start a loop or a worker.
//
// A test never runs an event loop without a bound: ExecGuarded quits a loop that is still running after
// `timeoutMs` and fails the test with `what`, so a lost wake-up ends as a failure instead of a hang.
#include <functional>

class QCoreApplication;
class QEventLoop;

namespace tvxtest {

// The existing application object, or a QCoreApplication made once for the rest of the process.
QCoreApplication& EnsureQtApp();

// Runs `loop` until it is quit; false (and a test failure naming `what`) when the guard ended it.
bool ExecGuarded(QEventLoop& loop, int timeoutMs, const char* what);
// The same for the application's own loop (ended by QCoreApplication::quit()).
bool ExecAppGuarded(int timeoutMs, const char* what);

// Serves the current thread's event loop until `done` holds; the guard (`guardMs`) only keeps a broken
// case from hanging, and the caller asserts on the answer: whether `done` holds at the end.
bool RunUntil(const std::function<bool()>& done, int guardMs);

// Whether a missing tool must fail a test instead of skipping it: under CI (CI set and not "false")
// everything the tests need is installed by scripts/setup.
bool ToolsRequired();

}  // namespace tvxtest
