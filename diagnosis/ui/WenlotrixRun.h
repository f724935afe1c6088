#pragma once
// The diagnosis program's run once its application object is made: Qt's Korean texts (a line on
// standard error when they are missing), then the "not installed" box or the main dialog. Returns the
// program's exit code: 1 when the resident program is not installed or has not run in this session,
// else 0.
#include "diagnosis/ui/UiServices.h"

namespace diag {

int RunWenlotrix(DiagServices& services);

}  // namespace diag
