#pragma once
// A window manager (openbox) on the X server the test runs on (xvfb-run), as a desktop has one: it
// frames, stacks and focuses the windows, keeps a window that asks to stay on top above the others and
// a window owned by another (transient for it) above its owner. Without one the newest window is
// always on top, so faults of stacking and focus cannot show. scripts/setup installs openbox; outside
// CI a run without it is skipped. For the tests that run the real program on a display (link
// PkgConfig::XCB).
#include <xcb/xcb.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/fixtures/QtApp.h"

namespace uitest {

class WindowManager {
 public:
  // Starts openbox on the test's display and waits (bounded) until it manages the screen.
  explicit WindowManager(int boundMs = 30000) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_process.waitForStarted(boundMs))
      return;
    m_running = tvxtest::RunUntil([] { return Manages(); }, boundMs);
  }
  ~WindowManager() {
    if (m_process.state() == QProcess::NotRunning)
      return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
      m_process.kill();
      m_process.waitForFinished();
    }
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Whether it started and manages the screen.
  bool Running() const { return m_running; }

  // 0 when openbox can be run. Otherwise says so, after `who`, and gives the code the test ends with: 1
  // under CI (a failure), 77 elsewhere (skipped).
  static int Missing(const char* who) {
    if (!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
      return 0;
    if (tvxtest::ToolsRequired()) {
      std::fprintf(stderr, "%s: openbox is missing (scripts/setup installs it)\n", who);
      return 1;
    }
    std::printf("%s: skipped: openbox is not installed (scripts/setup installs it)\n", who);
    return 77;
  }

 private:
  // A manager that follows the desktop conventions names its check window on the root
  // (_NET_SUPPORTING_WM_CHECK) once it manages the screen.
  static bool Manages() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool found = false;
    if (xcb_connection_has_error(connection) == 0) {
      const char name[] = "_NET_SUPPORTING_WM_CHECK";
      xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
          connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name),
          nullptr);
      if (atom && atom->atom != XCB_ATOM_NONE) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        found = reply && xcb_get_property_value_length(reply) == 4;
        free(reply);
      }
      free(atom);
    }
    xcb_disconnect(connection);
    return found;
  }

  QProcess m_process;
  bool m_running = false;
};

}  // namespace uitest
