#pragma once
// The program's icon in the notification area (icon 310, tip "Velmora Tarvenix") and its menu. A
// right click opens the menu, built anew each time from the current settings (the main ini is read
// again first), the institution code and the user menu (tray/TrayMenu.h); a chosen command is posted
// to the main frame as WM_COMMAND, which carries it out. Without a notification area the icon is added
// as soon as one appears, and again whenever the area is recreated. The menu window (MenuWindow.h)
// shows the same commands, trimmed by the same rules, and hands a chosen one to the same path.
#include <QMenu>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "shell/frame/FrameParts.h"
#include "shell/tray/TrayHost.h"
#include "shell/tray/TrayMenu.h"

namespace shell {

class CUserMenuList;
class CMenuWindow;

// Adds `items` to `menu` (a submenu the trimming emptied is left out); a chosen command goes to `chosen`.
void AddMenuItems(QMenu& menu, const std::vector<TrayMenuItem>& items,
                  const std::function<void(unsigned)>& chosen);

class CTrayIcon : public TrayIcon {
 public:
  static constexpr int kIconId = 310;
  static constexpr int kNormalIcon = 128;
  static constexpr char kTip[] = "Velmora Tarvenix";
  // How often a missing notification area is looked for again (ms).
  static constexpr int kHostPollMs = 2000;

  CTrayIcon(TrayHost& host, CUserMenuList& userMenu);
  ~CTrayIcon() override;

  // Remembers the frame; adds the icon. False when there is no notification area yet.
  bool Create(CMainFrame& owner) override;
  // Icon 128, 395 or 396.
  void SetIcon(unsigned resourceId) override;

  // The right click: fills the context menu (TrimForRightClick). Runs from the menu's aboutToShow.
  void OnTrayNotification();
  // The menu a right click shows now: the main ini read again, the institution code, the user menu
  // (filled here when empty, as the right click fills it) and the full-menu view.
  TrayMenuModel RightClickMenu();
  // Shows `model` again at the pointer (the user-menu and full-menu commands). While the menu window is
  // open, the window shows the changed menu instead.
  void ShowMenu(const TrayMenuModel& model);
  // The menu window that shows the changed menu while it is open (null: none).
  void SetMenuWindow(CMenuWindow* window) { m_menuWindow = window; }
  // A chosen command: forwarded ids go to the frame as WM_COMMAND.
  void OnCommand(unsigned id);
  // The notification area appeared or was recreated: the icon is added (again). The look-up timer
  // runs it every kHostPollMs.
  void OnTaskbarCreated();

  QMenu& ContextMenu() { return m_menu; }
  // The menu ShowMenu showed last.
  QMenu& PopupMenu() { return m_popup; }
  bool IsAdded() const override { return m_bAdded; }

  bool m_bFullMenu = false;

 private:
  void Fill(QMenu& menu, const TrayMenuModel& model);

  TrayHost& m_host;
  CUserMenuList& m_userMenu;
  CMainFrame* m_pOwner = nullptr;
  CMenuWindow* m_menuWindow = nullptr;
  QMenu m_menu;
  QMenu m_popup;
  QTimer m_hostPoll;
  bool m_bAdded = false;
};

}  // namespace shell
