#pragma once
// The windowing platform the program runs on. A windowing system is not needed to serve the billing
// software: without a display the program runs offscreen, and so it does when the display the
// environment names cannot be opened (a bus activation can inherit DISPLAY or WAYLAND_DISPLAY from a
// session that has ended): the platforms are tried in turn, offscreen last, and Qt takes the first that
// opens. The list costs nothing when the first one opens.
#include <QString>

namespace tarvenix {

class DisplayPlatform {
 public:
  // Sets QT_QPA_PLATFORM for the application object about to be made: offscreen without a display;
  // otherwise the platforms of the displays the environment names, in Qt's order (Wayland first when it
  // names a compositor, then X11), or those QT_QPA_PLATFORM names, followed by offscreen.
  DisplayPlatform();

  // Once the application object stands: whether a user can see the windows of the platform it runs on.
  static bool WindowsSeen();
  // Once the application object stands: what the environment named that could not be opened (say
  // "DISPLAY=:87"), empty when the program runs where it was meant to.
  QString Unopened() const;

 private:
  QString m_named;  // the display the environment names, empty without one
};

}  // namespace tarvenix
