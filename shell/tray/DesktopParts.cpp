/*
 * Owns each desktop part of the frame and hands the frame non-owning pointers to them through
 * AddTo, so the parts live exactly as long as this object.
 */
#include "shell/tray/DesktopParts.h"

#include "shell/notifier/TaskbarNotifier.h"
#include "shell/tools/ToolWindowSet.h"
#include "shell/tray/DesktopPagesOpener.h"
#include "shell/tray/MenuWindow.h"
#include "shell/tray/TrayCommands.h"
#include "shell/tray/TrayHost.h"
#include "shell/tray/TrayIcon.h"
#include "shell/tray/UserMenuList.h"

namespace shell {

// Members are built in declaration order. That puts the host and user menu before the tray, the
// tray before the menu window, and the tool windows before the commands that hold them.
DesktopParts::DesktopParts()
    : m_userMenu(std::make_unique<CUserMenuList>()),
      m_host(std::make_unique<QtTrayHost>()),
      m_tray(std::make_unique<CTrayIcon>(*m_host, *m_userMenu)),
      m_menuWindow(std::make_unique<CMenuWindowOnDemand>(*m_tray)),
      m_windows(std::make_unique<CToolWindowSet>()),
      m_commands(std::make_unique<CTrayCommands>(*m_tray, *m_userMenu, *m_windows)),
      m_pages(std::make_unique<CDesktopPages>()),
      m_notifier(std::make_unique<CTaskbarNotifier>()) {}

DesktopParts::~DesktopParts() {
  // Windows first, then the tray (which removes its icon) and what it uses.
  m_windows->DestroyAll();
  // What is not reset here (pages, tool windows, host, user menu) is destroyed afterwards in
  // reverse declaration order, so the host still exists while the tray goes.
  m_notifier.reset();
  m_commands.reset();
  m_menuWindow.reset();
  m_tray.reset();
}

void DesktopParts::AddTo(FrameParts& parts) {
  parts.tray = m_tray.get();
  parts.notifier = m_notifier.get();
  parts.userMenu = m_userMenu.get();
  parts.windows = m_windows.get();
  parts.pages = m_pages.get();
  parts.commands = m_commands.get();
  parts.menuWindow = m_menuWindow.get();
}

}  // namespace shell
