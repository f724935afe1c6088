/*
 * Puts the tray icon on QSystemTrayIcon and draws its images. IsAvailable looks for a
 * StatusNotifierItem watcher on the session bus or an owned X11 tray selection, and only after one
 * is found lets Qt answer. Add, SetIcon and Remove share one QSystemTrayIcon that is created on
 * first use.
 */
#include "shell/tray/TrayHost.h"

#include <xcb/xcb.h>

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cstdlib>
#include <string>

namespace shell {

namespace {

// Whether a StatusNotifierItem host's watcher is on the session bus.
bool StatusNotifierWatcherOnBus() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  // A disconnected bus or a missing bus interface gives false before the name is looked up.
  return bus.isConnected() && bus.interface() &&
         bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

// Whether an X11 tray owns its selection ("_NET_SYSTEM_TRAY_S<n>") on a screen of the display.
bool X11TrayOnDisplay() {
  // Outside the xcb platform the native interface is null, so there is no connection and the
  // answer is false.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection)
    return false;
  const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
  for (int screen = 0; screen < screens; ++screen) {
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    // only_if_exists is 1, so the look-up never creates the atom. With two screens, the names
    // tried are _NET_SYSTEM_TRAY_S0 and _NET_SYSTEM_TRAY_S1.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(selection.size()), selection.c_str()), nullptr);
    if (!atom)
      continue;
    const xcb_atom_t name = atom->atom;
    // xcb replies are allocated for the caller, so each is released with std::free once its value
    // is copied out.
    std::free(atom);
    if (name == XCB_ATOM_NONE)
      continue;  // no program ever named the selection: nobody owns it
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, name), nullptr);
    // A failed request (null reply) counts as not owned. The first owned selection on any screen
    // ends the search.
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    if (owned)
      return true;
  }
  return false;
}

}  // namespace

QtTrayHost::QtTrayHost() = default;
QtTrayHost::~QtTrayHost() = default;

bool QtTrayHost::IsAvailable() const {
  // Qt is not consulted at all until m_asked latches. Once either host has been seen, every later
  // call goes straight to Qt and can still report false.
  if (!m_asked) {
    if (!StatusNotifierWatcherOnBus() && !X11TrayOnDisplay())
      return false;
    m_asked = true;
  }
  return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtTrayHost::Add(const QIcon& icon, const QString& tip, QMenu* contextMenu) {
  if (!IsAvailable())
    return false;
  // The icon is created once and reused, so adding it again after the area returns only resets its
  // image, tip and menu.
  if (!m_icon)
    m_icon = std::make_unique<QSystemTrayIcon>();
  m_icon->setIcon(icon);
  m_icon->setToolTip(tip);
  m_icon->setContextMenu(contextMenu);
  m_icon->show();
  return m_icon->isVisible();
}

void QtTrayHost::SetIcon(const QIcon& icon) {
  if (m_icon)
    m_icon->setIcon(icon);
}

void QtTrayHost::Remove() {
  if (m_icon) {
    m_icon->hide();
    // The context menu is not owned here and outlives the icon, so it is detached before the icon
    // is destroyed.
    m_icon->setContextMenu(nullptr);
  }
  m_icon.reset();
}

void QtTrayHost::Popup(QMenu& menu) {
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    menu.popup(QCursor::pos());
}

QIcon TrayIconImage(int resourceId) {
  // A rounded badge with "DUR": blue when all is well, orange and red for the two trouble states.
  QColor fill(0x1f, 0x5f, 0xbf);
  if (resourceId == 395)
    fill = QColor(0xe0, 0x8a, 0x00);
  else if (resourceId == 396)
    fill = QColor(0xc8, 0x20, 0x20);
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
    QFont font;
    // The text height is three eighths of the badge, never below 6 px: 16 gives 6, 24 gives 9 and
    // 48 gives 18.
    font.setPixelSize(std::max(6, size * 3 / 8));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("DUR"));
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace shell
