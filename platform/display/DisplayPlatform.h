#pragma once
// The windowing platform a program asks Qt for, chosen from its environment before the application
// object is made. A windowing system is not needed to serve the billing software: without a display
// tarvenix runs offscreen, and so it does when the display the environment names cannot be opened (a
// bus activation can inherit DISPLAY or WAYLAND_DISPLAY from a session that has ended): the platforms
// are tried in turn, offscreen last, and Qt takes the first that opens. The list costs nothing when the
// first one opens. wenlotrix runs the same way: without a display its boxes go to standard error.
#include <QString>

namespace plat {

class DisplayPlatform {
 public:
  // Sets QT_QPA_PLATFORM for the application object about to be made, unless it names a platform
  // already (the user's choice wins; one without a display, as "offscreen", is left alone): the
  // platforms of the displays the environment names, then offscreen. X11 comes first: in a
  // Wayland session that offers X11 as well (XWayland), the programs run there, since they place their
  // windows (the notifier above the task bar, result windows over the billing program, boxes over
  // their owner) and raise them, which Wayland lets no program do.
  DisplayPlatform();

  // Whether a user can see the windows of `platformName` (the platform the application object runs
  // on, QGuiApplication::platformName()).
  static bool WindowsSeen(const QString& platformName);
  // What the environment named that could not be opened (say "DISPLAY=:87"), empty when the program
  // runs on `platformName` where it was meant to.
  QString Unopened(const QString& platformName) const;

 private:
  QString m_named;  // the display the environment names, empty without one
};

}  // namespace plat
