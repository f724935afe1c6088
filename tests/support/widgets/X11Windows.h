#pragma once
// The top-level windows of the X server the test runs on (xvfb-run), seen from outside the program
// that shows them: found and counted by their title, their place and size read, closed as a window
// manager's close button closes them; under a window manager (WindowManager.h) also their stacking
// order, which of them has the focus, their frames and the screen's work area, as the manager says them. For
// the tests that run the real program on a display (link PkgConfig::XCB).
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fixtures/QtApp.h"

namespace uitest {

// The top-level windows of the X server, by their title (_NET_WM_NAME, as Qt sets it).
class X11Windows {
 public:
  X11Windows() : m_connection(xcb_connect(nullptr, nullptr)) {
    m_netWmName = Atom("_NET_WM_NAME");
    m_protocols = Atom("WM_PROTOCOLS");
    m_deleteWindow = Atom("WM_DELETE_WINDOW");
    m_clientStacking = Atom("_NET_CLIENT_LIST_STACKING");
    m_activeWindow = Atom("_NET_ACTIVE_WINDOW");
    m_frameExtents = Atom("_NET_FRAME_EXTENTS");
    m_workArea = Atom("_NET_WORKAREA");
  }
  ~X11Windows() { xcb_disconnect(m_connection); }

  bool Connected() const { return xcb_connection_has_error(m_connection) == 0; }

  // A mapped window below the root whose title is `title`.
  std::optional<xcb_window_t> Find(const std::string& title) {
    const std::vector<xcb_window_t> all = FindAll(title);
    return all.empty() ? std::nullopt : std::optional<xcb_window_t>(all.front());
  }

  // Every mapped top-level window whose title is `title`, bottom to top.
  std::vector<xcb_window_t> FindAll(const std::string& title) {
    std::vector<xcb_window_t> found;
    for (const xcb_window_t window : TopLevels()) {
      if (Title(window) == title && IsMapped(window))
        found.push_back(window);
    }
    return found;
  }

  // Waits (bounded, the test's events handled meanwhile) until `count` windows titled `title` are
  // mapped; those mapped at the end.
  std::vector<xcb_window_t> WaitForCount(const std::string& title, size_t count, int boundMs = 30000) {
    std::vector<xcb_window_t> found;
    tvxtest::RunUntil(
        [&] {
          found = FindAll(title);
          return found.size() == count;
        },
        boundMs);
    return found;
  }

  // Waits (bounded) until a window titled `title` is mapped; the topmost of them.
  std::optional<xcb_window_t> WaitFor(const std::string& title, int boundMs = 30000) {
    std::optional<xcb_window_t> found;
    tvxtest::RunUntil(
        [&] {
          const std::vector<xcb_window_t> all = FindAll(title);
          found = all.empty() ? std::nullopt : std::optional<xcb_window_t>(all.back());
          return found.has_value();
        },
        boundMs);
    return found;
  }

  // The windows a window manager manages, bottom to top (_NET_CLIENT_LIST_STACKING); empty without one.
  std::vector<xcb_window_t> Stacking() { return RootWindows(m_clientStacking); }
  // The window that has the focus, as the window manager says it (_NET_ACTIVE_WINDOW); none without one.
  std::optional<xcb_window_t> Active() {
    const std::vector<xcb_window_t> active = RootWindows(m_activeWindow);
    if (active.empty() || active.front() == XCB_WINDOW_NONE)
      return std::nullopt;
    return active.front();
  }
  // Whether `upper` stands above `lower` in the window manager's stacking order (false when either is
  // not managed).
  bool IsAbove(xcb_window_t upper, xcb_window_t lower) {
    const std::vector<xcb_window_t> order = Stacking();
    int upperAt = -1, lowerAt = -1;
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
      if (order[static_cast<size_t>(i)] == upper)
        upperAt = i;
      if (order[static_cast<size_t>(i)] == lower)
        lowerAt = i;
    }
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
  }

  // Where the window stands on the screen (its top-left corner in root coordinates) and its size; all
  // zero when it cannot be read.
  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Place PlaceOf(xcb_window_t window) {
    Place place;
    const auto [width, height] = Size(window);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    xcb_translate_coordinates_reply_t* corner = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, screen->root, 0, 0), nullptr);
    if (corner)
      place = {corner->dst_x, corner->dst_y, width, height};
    free(corner);
    return place;
  }

  // The place of the window with the frame a window manager put around it (_NET_FRAME_EXTENTS), the
  // window's own without one.
  Place FrameOf(xcb_window_t window) {
    Place place = PlaceOf(window);
    const std::vector<uint32_t> extents = Cardinals(window, m_frameExtents);  // left, right, top, bottom
    if (extents.size() == 4)
      place = {place.x - static_cast<int>(extents[0]), place.y - static_cast<int>(extents[2]),
               place.width + static_cast<int>(extents[0] + extents[1]),
               place.height + static_cast<int>(extents[2] + extents[3])};
    return place;
  }
  // The screen's area for windows: the window manager's work area of the first desktop (_NET_WORKAREA),
  // without one the whole screen.
  Place WorkArea() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const std::vector<uint32_t> area = Cardinals(screen->root, m_workArea);
    if (area.size() >= 4)
      return {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
              static_cast<int>(area[3])};
    return {0, 0, screen->width_in_pixels, screen->height_in_pixels};
  }

  // The window's width and height, {0, 0} when it cannot be read.
  std::pair<int, int> Size(xcb_window_t window) {
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
    const std::pair<int, int> size =
        reply ? std::pair<int, int>(reply->width, reply->height) : std::pair(0, 0);
    free(reply);
    return size;
  }

  // The window's title (_NET_WM_NAME), empty when it has none.
  std::string TitleOf(xcb_window_t window) { return Title(window); }

  // Asks the window's owner to close it, as a window manager's close button does.
  void Close(xcb_window_t window) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = m_protocols;
    event.data.data32[0] = m_deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(m_connection);
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return atom;
  }
  // The 32-bit numbers a window holds in `property`.
  std::vector<uint32_t> Cardinals(xcb_window_t window, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 64), nullptr);
    std::vector<uint32_t> numbers;
    if (reply) {
      const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply));
      numbers.assign(value, value + xcb_get_property_value_length(reply) / 4);
      free(reply);
    }
    return numbers;
  }
  // A list of windows that the root window holds in `property` (the window manager's lists).
  std::vector<xcb_window_t> RootWindows(xcb_atom_t property) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, screen->root, property, XCB_ATOM_WINDOW, 0, 4096),
        nullptr);
    std::vector<xcb_window_t> windows;
    if (reply) {
      const auto* value = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
      windows.assign(value, value + xcb_get_property_value_length(reply) / 4);
      free(reply);
    }
    return windows;
  }
  // The programs' top-level windows: the children of the root, or, under a window manager that frames
  // them, the windows it manages.
  std::vector<xcb_window_t> TopLevels() {
    std::vector<xcb_window_t> windows = Stacking();
    if (!windows.empty())
      return windows;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, screen->root), nullptr);
    if (!tree)
      return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    windows.assign(children, children + xcb_query_tree_children_length(tree));
    free(tree);
    return windows;
  }
  std::string Title(xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, m_netWmName, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string title;
    if (reply) {
      title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                   static_cast<size_t>(xcb_get_property_value_length(reply)));
      free(reply);
    }
    return title;
  }
  bool IsMapped(xcb_window_t window) {
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
    const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return mapped;
  }

  xcb_connection_t* m_connection;
  xcb_atom_t m_netWmName = XCB_ATOM_NONE, m_protocols = XCB_ATOM_NONE, m_deleteWindow = XCB_ATOM_NONE;
  xcb_atom_t m_clientStacking = XCB_ATOM_NONE, m_activeWindow = XCB_ATOM_NONE;
  xcb_atom_t m_frameExtents = XCB_ATOM_NONE, m_workArea = XCB_ATOM_NONE;
};

}  // namespace uitest
