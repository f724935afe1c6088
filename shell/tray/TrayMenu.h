#pragma once
// The tray's menu (menu 310, its first submenu) as data, and the rules that trim it: by [Menu]
// Developer, by the institution code's third character and by the user's own menu. The rules are pure
// functions of their inputs, so every case is testable without a tray or a menu on screen; the tray
// icon turns the trimmed model into a QMenu each time it opens one.
#include <string>
#include <vector>

namespace shell {

// The menu's command ids.
enum TrayCommand : unsigned {
  ID_SYNC_NOW = 32789,
  ID_SYNC_HISTORY = 32790,
  ID_UNSENT_VIEW = 32791,
  ID_RETRANSMIT_NOW = 32792,
  ID_SEND_HISTORY = 32793,
  ID_LOG_VIEW = 32794,
  ID_DAILY_VIEW = 32795,
  ID_CONFIG = 32796,
  ID_HELP_VIEW = 32797,
  ID_ALIMI_HISTORY = 32801,
  ID_SELF_DIAGNOSIS = 32803,
  ID_SYNC_DRUGDB = 32805,
  ID_FULL_MENU = 32807,
  ID_DRUG_INFO = 32809,
  ID_REVIEW_STANDARD = 32811,
  ID_PARTICULAR_DISEASE = 32812,
  ID_DUR_NOTICE = 32813,
  ID_BENEFIT_STANDARD = 32814,
  ID_PERSON_INJECT_HISTORY = 32815,
  ID_DUR_LIBRARY = 32816,
  ID_USER_MENU = 32819,
  ID_DUR_EDUCATION = 40005,
  ID_TRAY_ABOUT = 57664,
  ID_TRAY_EXIT = 57665,
};

// True for the ids the tray hands on to the main frame.
bool IsForwardedCommand(unsigned id);

struct TrayMenuItem {
  unsigned id = 0;  // 0 for a separator or a submenu
  std::u16string text;
  bool checked = false;
  bool separator = false;
  bool submenu = false;
  std::vector<TrayMenuItem> children;  // of a submenu
};

// One loaded copy of the menu, changed by deleting and checking commands as the original menu was.
class TrayMenuModel {
 public:
  // A fresh copy of menu 310's first submenu.
  static TrayMenuModel Load();

  // Removes the command wherever it is (submenus included); false when it is not there.
  bool DeleteMenu(unsigned id);
  bool CheckMenuItem(unsigned id);
  bool Contains(unsigned id) const;
  bool IsChecked(unsigned id) const;
  // Every command id left, in menu order (submenus in place).
  std::vector<unsigned> CommandIds() const;
  const std::vector<TrayMenuItem>& Items() const { return m_items; }

 private:
  std::vector<TrayMenuItem> m_items;
};

// The user-menu table: 21 rows of (name, command id), in this order.
struct UserMenuRow {
  const char16_t* name;
  unsigned id;
};
const std::vector<UserMenuRow>& UserMenuTable();
bool IsUserMenuTableId(unsigned id);

// The institution code's third character is "9": the reduced menu of such institutions.
bool IsReducedInstitution(const std::u16string& adminCode);

// The user menu's modes of filling.
inline constexpr int kUserMenuDefault = 1;  // an ordinary institution without a user menu
inline constexpr int kUserMenuReduced = 3;  // an institution with "9" as third character
inline constexpr int kUserMenuFromIni = 4;  // at start, from [Menu] UserMenuSetting

// The user menu of mode 1 or 3 (nothing for another mode).
std::vector<int> DefaultUserMenu(int mode, bool developer);
// [Menu] UserMenuSetting split at "|" (runs and ends yield no token), each token's leading number.
std::vector<int> ParseUserMenuSetting(const std::u16string& setting);
// The ids joined by "|".
std::u16string JoinUserMenu(const std::vector<int>& ids);

struct TrayMenuInput {
  bool developer = false;    // [Menu] Developer
  std::u16string adminCode;  // Sched.ini [SyncDB] AdminCode
  bool fullMenu = false;     // the tray's full-menu view
};

// The menu of a right click on the icon. An empty user menu is filled here (mode 1, or mode 3 for a
// reduced institution outside the full view), as the right click did.
TrayMenuModel TrimForRightClick(const TrayMenuInput& input, std::vector<int>& userMenu);
// The menu shown again after the user chose a new user menu.
TrayMenuModel TrimAfterUserMenuChoice(const std::vector<int>& userMenu, const std::u16string& adminCode);
// The menu shown after "전체 메뉴 보기" toggled the view to `fullMenu`.
TrayMenuModel TrimForFullMenuToggle(const std::vector<int>& userMenu, bool fullMenu);

}  // namespace shell
