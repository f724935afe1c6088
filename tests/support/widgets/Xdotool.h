#pragma once
// xdotool for the tests that act on the running program's windows on a real X server (keys, clicks),
// and the check that it is there: scripts/setup installs it; outside CI a run without it is skipped.
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>

#include "tests/support/fixtures/QtApp.h"

namespace uitest {

// xdotool with `arguments`, bounded; true when it ended with 0.
inline bool Xdotool(const QStringList& arguments, int boundMs = 30000) {
  QProcess tool;
  tool.start(QStringLiteral("xdotool"), arguments);
  return tool.waitForFinished(boundMs) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// A click of the left button at a point of the screen.
inline bool ClickAt(QPoint at) {
  return Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                  QStringLiteral("click"), QStringLiteral("1")});
}

// 0 when xdotool can be run. Otherwise says so, after `who`, and gives the code the test ends with: 1
// under CI (a failure), 77 elsewhere (skipped).
inline int XdotoolMissing(const char* who) {
  if (!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
    return 0;
  if (tvxtest::ToolsRequired()) {
    std::fprintf(stderr, "%s: xdotool is missing (scripts/setup installs it)\n", who);
    return 1;
  }
  std::printf("%s: skipped: xdotool is not installed (scripts/setup installs it)\n", who);
  return 77;
}

}  // namespace uitest
