#pragma once
// The process's one Qt application object. Qt event loops (the UI loop of a test and every worker's
// loop) need it; tests call EnsureQtApp() before they start a loop or a worker.
class QCoreApplication;

namespace tvxtest {

// The existing application object, or a QCoreApplication made once for the rest of the process.
QCoreApplication& EnsureQtApp();

}  // namespace tvxtest
