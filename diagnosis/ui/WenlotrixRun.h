#pragma once
// The diagnosis program's run once its application object is made: Qt's Korean texts (a line on
// standard error when they are missing), then the main dialog over the installation that is found, after
// a box that says so when the resident program does not run now; or the box that says why there is
// nothing to diagnose (not installed, or never started by this user). Returns the program's exit code:
// 1 when there is nothing to diagnose, else 0.
#include "diagnosis/ui/UiServices.h"

namespace diag {

int RunWenlotrix(DiagServices& services);

}  // namespace diag
