/*
 * Keeps the user's chosen command ids and moves them between the published settings and the main
 * ini.
 */
#include "shell/tray/UserMenuList.h"

#include <algorithm>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"
#include "shell/tray/TrayMenu.h"

namespace shell {

void CUserMenuList::LoadUserMenu(int mode) {
  const auto cfg = core::g_cfgDur.Get();
  // Mode 4 replaces the list. Modes 1 and 3 append the defaults to whatever is already there, and
  // any other mode adds nothing.
  if (mode == kUserMenuFromIni) {
    m_userMenuIds = ParseUserMenuSetting(cfg->m_strUserMenuSetting);
    return;
  }
  const std::vector<int> ids = DefaultUserMenu(mode, cfg->m_bDeveloper);
  m_userMenuIds.insert(m_userMenuIds.end(), ids.begin(), ids.end());
}

void CUserMenuList::SaveUserMenu() {
  const std::u16string text = JoinUserMenu(m_userMenuIds);
  core::g_cfgDur.Update([&](core::CDurCfg& cfg) {
    cfg.m_strUserMenuSetting = text;
    return true;
  });
  // The ini path is read after Update, from the settings just published. A failed write is only
  // logged, and the settings keep the new value.
  const std::string ini = plat::Utf16ToUtf8(core::g_cfgDur.Get()->m_strIniPath);
  if (!plat::WriteProfileString(ini, "Menu", "UserMenuSetting", plat::Utf16ToUtf8(text)))
    core::g_durLogger.Log("SaveUserMenu: [Menu] UserMenuSetting not written", nullptr, core::LOG_ERROR);
}

bool CUserMenuList::IsInUserMenu(int id) const {
  return std::find(m_userMenuIds.begin(), m_userMenuIds.end(), id) != m_userMenuIds.end();
}

}  // namespace shell
