#pragma once
// The user's own tray menu (m_userMenuIds of the main frame): the command ids the user chose, in the
// user's order, loaded from [Menu] UserMenuSetting of the main ini at start and written back there when
// the program closes.
#include <string>
#include <vector>

#include "shell/frame/FrameParts.h"

namespace shell {

class CUserMenuList : public UserMenu {
 public:
  // Mode 1 or 3 fills the table's default set (tray/TrayMenu.h); mode 4 replaces the list by what the
  // settings hold. [Menu] Developer and UserMenuSetting come from the published settings.
  void LoadUserMenu(int mode) override;
  // Stores the joined ids in the settings and as [Menu] UserMenuSetting of the main ini.
  void SaveUserMenu() override;

  bool IsInUserMenu(int id) const;
  bool IsEmpty() const { return m_userMenuIds.empty(); }

  std::vector<int> m_userMenuIds;
};

}  // namespace shell
