#pragma once
// The check every test on a real X server makes first: the application it made runs on the xcb platform.
#include <QGuiApplication>
#include <QString>

#include <cstdio>

namespace uitest {

// 0 when the application runs on xcb; otherwise says so, after `who`, and gives the code the test ends
// with (1). Call it once the application is made.
inline int XcbMissing(const char* who) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb"))
    return 0;
  std::fprintf(stderr, "%s: needs the xcb platform (run under xvfb-run with QT_QPA_PLATFORM=xcb)\n", who);
  return 1;
}

}  // namespace uitest
