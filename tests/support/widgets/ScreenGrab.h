#pragma once
// A window as a user sees it on a real X server (the grab programs run under xvfb-run): shown when it
// is not yet, exposed, painted, grabbed from the screen where it stands and saved as a PNG.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <string>

namespace uitest {

// The picture saved to `path`; a null picture, with `problem` said, when the window never showed or
// the file could not be written.
inline QImage GrabFromScreen(QWidget& window, const std::string& path, std::string& problem) {
  if (!window.isVisible())
    window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    problem = "never shown: " + path;
    return {};
  }
  window.repaint();
  QApplication::processEvents();
  QGuiApplication::sync();
  const QPoint origin = window.mapToGlobal(QPoint(0, 0));
  const QImage shot =
      window.screen()->grabWindow(0, origin.x(), origin.y(), window.width(), window.height()).toImage();
  if (shot.isNull() || !shot.save(QString::fromStdString(path))) {
    problem = "the grab could not be saved: " + path;
    return {};
  }
  std::printf("saved %s (%dx%d)\n", path.c_str(), shot.width(), shot.height());
  return shot;
}

}  // namespace uitest
