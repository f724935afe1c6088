#pragma once
// The diagnosis program's run once its application object is made: Qt's Korean texts (a line on
// standard error when they are missing), then the main dialog over the installation that is found, after
// a box that says so when the resident program does not run now; or the box that says why there is
// nothing to diagnose (not installed, or never started by this user). Without a display (the offscreen
// platform) the boxes go to standard error (MessageBoxPrompter) and the main dialog, which nobody could
// see or close, is not made. Returns the program's exit code: 1 when there is nothing to diagnose, 2
// when there is but no display to show it on, else 0.
#include "diagnosis/ui/UiServices.h"

namespace diag {

inline constexpr int kNoDisplay = 2;

int RunWenlotrix(DiagServices& services);

}  // namespace diag
