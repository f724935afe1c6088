#pragma once
// The diagnosis program's run once its application object is made: Qt's Korean texts (a line on
// standard error when they are missing), then the main dialog over the installation that is found, after
// a box that says so when the resident program does not run now; or the box that says why there is
// nothing to diagnose (not installed, or never started by this user). Without a display (the offscreen
// platform) the boxes go to standard error (MessageBoxPrompter), and so does kNoDisplayMessage in place
// of the main dialog, which nobody could see or close. Returns the program's exit code: 1 when there is
// nothing to diagnose, 2 when there is but no display to show it on, else 0.
#include "diagnosis/ui/UiServices.h"

namespace diag {

inline constexpr int kNoDisplay = 2;
// What it says on standard error, in Korean as its boxes, when it ends without its window, and after the
// name of a display it could not open.
inline constexpr char16_t kNoDisplayMessage[] =
    u"화면이 없어 진단 창을 표시할 수 없습니다. 프로그램을 종료합니다.";
inline constexpr char16_t kUnopenedDisplayMessage[] = u"화면을 열 수 없어 화면 없이 실행합니다.";

int RunWenlotrix(DiagServices& services);

}  // namespace diag
