#pragma once
// The desktop's notification area as the tray icon uses it: whether there is one, showing the icon
// with its tip and its context menu, changing the icon, removing it, and showing a menu again at the
// pointer. QtTrayHost puts it on QSystemTrayIcon; tests use a fake that records the calls.
//
// Qt decides once per program, at its first look at a notification area, whether its icons go to a
// StatusNotifierItem host (the watcher "org.kde.StatusNotifierWatcher" on the session bus) or to an X11
// tray: a host that came later would never get the icon. So QtTrayHost asks Qt only once either is
// there (the watcher's name on the bus, or the owner of an X11 tray's selection), and until then
// answers that there is none.
#include <QIcon>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace shell {

class TrayHost {
 public:
  virtual ~TrayHost() = default;
  virtual bool IsAvailable() const = 0;
  // Adds the icon; `contextMenu` opens on a right click (the tray fills it in its aboutToShow).
  virtual bool Add(const QIcon& icon, const QString& tip, QMenu* contextMenu) = 0;
  virtual void SetIcon(const QIcon& icon) = 0;
  virtual void Remove() = 0;
  // Shows `menu` again at the pointer (where the user is after the user-menu dialog or the full-menu
  // command, not where the icon was last clicked). Only an X11 desktop lets a program open a menu of
  // its own; elsewhere the menu waits for the next right click.
  virtual void Popup(QMenu& menu) = 0;
};

class QtTrayHost : public TrayHost {
 public:
  QtTrayHost();
  ~QtTrayHost() override;
  bool IsAvailable() const override;
  bool Add(const QIcon& icon, const QString& tip, QMenu* contextMenu) override;
  void SetIcon(const QIcon& icon) override;
  void Remove() override;
  void Popup(QMenu& menu) override;

 private:
  std::unique_ptr<QSystemTrayIcon> m_icon;
  mutable bool m_asked = false;  // Qt has looked for a notification area
};

// The program's icons, drawn at run time: 128 normal, 395 and 396 connection trouble.
QIcon TrayIconImage(int resourceId);

}  // namespace shell
