/*
 * Keeps the tray icon on the TrayHost it is given and turns trimmed TrayMenuModels into QMenus.
 * Create must run first: it stores the frame that receives commands and starts a timer that keeps
 * calling OnTaskbarCreated. That call adds the icon whenever the host reports an area and the icon
 * is not added yet. Each right click refills the context menu through RightClickMenu, and every
 * chosen action comes back through OnCommand.
 */
#include "shell/tray/TrayIcon.h"

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "platform/threads/Messages.h"
#include "shell/frame/MainFrame.h"
#include "shell/tray/MenuWindow.h"
#include "shell/tray/UserMenuList.h"

namespace shell {

void AddMenuItems(QMenu& menu, const std::vector<TrayMenuItem>& items,
                  const std::function<void(unsigned)>& chosen) {
  for (const auto& item : items) {
    if (item.separator) {
      menu.addSeparator();
    } else if (item.submenu) {
      // A submenu the trimming emptied is left out rather than shown as an empty pop-up.
      if (item.children.empty())
        continue;
      QMenu* sub = menu.addMenu(QString::fromStdU16String(item.text));
      AddMenuItems(*sub, item.children, chosen);
    } else {
      QAction* action = menu.addAction(QString::fromStdU16String(item.text));
      action->setData(item.id);
      if (item.checked) {
        action->setCheckable(true);
        action->setChecked(true);
      }
      // The id is captured by value, so the item vector need not outlive the menu.
      const unsigned id = item.id;
      QObject::connect(action, &QAction::triggered, &menu, [chosen, id] { chosen(id); });
    }
  }
}

CTrayIcon::CTrayIcon(TrayHost& host, CUserMenuList& userMenu) : m_host(host), m_userMenu(userMenu) {
  QObject::connect(&m_menu, &QMenu::aboutToShow, [this] { OnTrayNotification(); });
  // The timer is only configured here; Create starts it.
  m_hostPoll.setInterval(kHostPollMs);
  QObject::connect(&m_hostPoll, &QTimer::timeout, [this] { OnTaskbarCreated(); });
}

CTrayIcon::~CTrayIcon() {
  // Stopping the timer first keeps a late timeout from adding the icon back during teardown.
  m_hostPoll.stop();
  m_host.Remove();
}

bool CTrayIcon::Create(CMainFrame& owner) {
  m_pOwner = &owner;
  OnTaskbarCreated();
  // The area may appear later, or be recreated: the icon is added (again) when it does.
  m_hostPoll.start();
  return m_bAdded;
}

void CTrayIcon::OnTaskbarCreated() {
  const bool available = m_host.IsAvailable();
  if (!available) {
    // Forgetting the icon here is what lets the next poll add it again once the area returns.
    m_bAdded = false;
    return;
  }
  if (m_bAdded)
    return;
  m_bAdded = m_host.Add(TrayIconImage(kNormalIcon), QString::fromLatin1(kTip), &m_menu);
  if (m_bAdded)
    core::g_durLogger.Log("tray Icon added", nullptr, core::LOG_DEBUG);
}

void CTrayIcon::SetIcon(unsigned resourceId) {
  m_host.SetIcon(TrayIconImage(static_cast<int>(resourceId)));
}

void CTrayIcon::OnTrayNotification() {
  Fill(m_menu, RightClickMenu());
}

TrayMenuModel CTrayIcon::RightClickMenu() {
  core::g_cfgDur.LoadIni();
  const auto cfg = core::g_cfgDur.Get();
  TrayMenuInput input;
  input.developer = cfg->m_bDeveloper;
  input.adminCode = cfg->GetAdminCode();
  core::AdoptSavedAdminCode(input.adminCode);
  input.fullMenu = m_bFullMenu;
  // The user menu is passed by reference: on a right click with an empty list, TrimForRightClick
  // fills it.
  return TrimForRightClick(input, m_userMenu.m_userMenuIds);
}

void CTrayIcon::ShowMenu(const TrayMenuModel& model) {
  // The window stands where the menu would open again: it shows the changed menu in its place.
  if (m_menuWindow && m_menuWindow->isVisible()) {
    m_menuWindow->Refresh();
    return;
  }
  Fill(m_popup, model);
  m_host.Popup(m_popup);
}

void CTrayIcon::Fill(QMenu& menu, const TrayMenuModel& model) {
  menu.clear();
  // Submenus made by addMenu are child objects of the menu, so they are deleted here, deferred to
  // the event loop, rather than left to pile up on each refill.
  for (QMenu* sub : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
    sub->deleteLater();
  AddMenuItems(menu, model.Items(), [this](unsigned id) { OnCommand(id); });
}

void CTrayIcon::OnCommand(unsigned id) {
  // Ids outside IsForwardedCommand are dropped, and so is any command before Create or while the
  // frame has no window.
  if (!IsForwardedCommand(id) || !m_pOwner || !m_pOwner->Window())
    return;
  m_pOwner->Window()->Post(plat::WM_COMMAND, id, 0);
}

}  // namespace shell
