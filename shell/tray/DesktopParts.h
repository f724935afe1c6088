#pragma once
// The program's own desktop pieces of the main frame, made together: the user menu, the tray icon on
// the desktop's notification area, the window that holds its menu, the tray's commands, the tool
// windows, the portal and help pages and the notifier. Made only by a program with a QApplication. The
// menu window itself is made when it is first shown.
#include <memory>

#include "shell/frame/FrameParts.h"

namespace shell {

class CUserMenuList;
class QtTrayHost;
class CTrayIcon;
class CMenuWindowOnDemand;
class CToolWindowSet;
class CTrayCommands;
class CDesktopPages;
class CTaskbarNotifier;

class DesktopParts {
 public:
  DesktopParts();
  ~DesktopParts();
  DesktopParts(const DesktopParts&) = delete;
  DesktopParts& operator=(const DesktopParts&) = delete;

  // Fills the frame's tray, notifier, user menu, tool windows, pages and commands.
  void AddTo(FrameParts& parts);

 private:
  std::unique_ptr<CUserMenuList> m_userMenu;
  std::unique_ptr<QtTrayHost> m_host;
  std::unique_ptr<CTrayIcon> m_tray;
  std::unique_ptr<CMenuWindowOnDemand> m_menuWindow;
  std::unique_ptr<CToolWindowSet> m_windows;
  std::unique_ptr<CTrayCommands> m_commands;
  std::unique_ptr<CDesktopPages> m_pages;
  std::unique_ptr<CTaskbarNotifier> m_notifier;
};

}  // namespace shell
