/*
 * Builds the tray menu's model from a fixed template and trims it. Every Trim function starts from
 * a fresh TrayMenuModel::Load, so no trimming carries over between calls. DeleteMenu and
 * CheckMenuItem walk the nested items depth-first. DeleteTableIdsNotIn removes only ids from the
 * 21-row user-menu table, so the user-menu, full-menu and exit entries and the drug-list submenu's
 * commands survive any user menu.
 */
#include "shell/tray/TrayMenu.h"

#include <algorithm>

#include "platform/text/Text.h"

namespace shell {

namespace {

TrayMenuItem Command(unsigned id, const char16_t* text) {
  TrayMenuItem item;
  item.id = id;
  item.text = text;
  return item;
}

TrayMenuItem Separator() {
  TrayMenuItem item;
  item.separator = true;
  return item;
}

TrayMenuItem Submenu(const char16_t* text, std::vector<TrayMenuItem> children) {
  TrayMenuItem item;
  item.text = text;
  item.submenu = true;
  item.children = std::move(children);
  return item;
}

std::vector<TrayMenuItem> MenuTemplate() {
  std::vector<TrayMenuItem> drugLists = {
      Command(32826, u"비급여의약품"),     Command(32827, u"병용연령금기의약품"),
      Command(32828, u"임부금기의약품"),   Command(32829, u"비용효과적인함량의약품"),
      Command(32830, u"안전성 서한"),      Command(32831, u"사용(급여)중지의약품(속보등)"),
      Command(32832, u"효능군중복의약품"), Command(32833, u"용량주의/투여기간주의의약품"),
      Command(32834, u"분할주의의약품"),   Command(32835, u"노인주의의약품"),
      Command(32836, u"약국판매의약품"),
  };
  std::vector<TrayMenuItem> extras = {
      Command(ID_DRUG_INFO, u"약품 조회"),
      Command(ID_REVIEW_STANDARD, u"심사 기준 조회"),
      Command(ID_BENEFIT_STANDARD, u"각종급여기준정보"),
      Command(ID_PARTICULAR_DISEASE, u"감염병 조회"),
      Command(ID_PERSON_INJECT_HISTORY, u"개인 투약 이력 조회"),
      Submenu(u"DUR 대상 의약품 조회", std::move(drugLists)),
      Command(ID_DUR_LIBRARY, u"DUR 자료실"),
      Command(ID_DUR_NOTICE, u"DUR 공지사항"),
      Command(ID_DUR_EDUCATION, u"DUR 교육"),
  };
  return {
      Command(ID_USER_MENU, u"사용자 선택 메뉴"),
      Submenu(u"사용자 부가 기능", std::move(extras)),
      Separator(),
      Command(ID_SYNC_NOW, u"기준자료 동기화"),
      Command(ID_SYNC_DRUGDB, u"약품DB 동기화"),
      Command(ID_SYNC_HISTORY, u"동기화 이력조회"),
      Separator(),
      Command(ID_UNSENT_VIEW, u"미전송 자료조회"),
      Command(ID_RETRANSMIT_NOW, u"미전송 자료전송"),
      Command(ID_SEND_HISTORY, u"자료전송 이력조회"),
      Separator(),
      Command(ID_LOG_VIEW, u"LOG 보기"),
      Command(ID_DAILY_VIEW, u"일자별 처리내용 보기"),
      Command(ID_CONFIG, u"DUR 설정"),
      Command(ID_SELF_DIAGNOSIS, u"자가진단"),
      Command(ID_ALIMI_HISTORY, u"알리미 이력조회"),
      Separator(),
      Command(ID_HELP_VIEW, u"도움말 보기"),
      Command(ID_TRAY_ABOUT, u"Tarvenix 정보"),
      Command(ID_FULL_MENU, u"전체 메뉴 보기"),
      Separator(),
      Command(ID_TRAY_EXIT, u"종료"),
  };
}

// Only the first match is removed, and a submenu is searched fully before the items after it.
// Returning right after erase keeps the invalidated iterator unused. A submenu left empty stays in
// the model, and AddMenuItems skips it.
bool DeleteIn(std::vector<TrayMenuItem>& items, unsigned id) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (!it->separator && !it->submenu && it->id == id) {
      items.erase(it);
      return true;
    }
    if (it->submenu && DeleteIn(it->children, id))
      return true;
  }
  return false;
}

// Returns the first command with the id, in the same depth-first order as DeleteIn. Separators and
// submenu headers have id 0 and never match.
TrayMenuItem* FindIn(std::vector<TrayMenuItem>& items, unsigned id) {
  for (auto& item : items) {
    if (!item.separator && !item.submenu && item.id == id)
      return &item;
    if (item.submenu)
      if (TrayMenuItem* found = FindIn(item.children, id))
        return found;
  }
  return nullptr;
}

void CollectIds(const std::vector<TrayMenuItem>& items, std::vector<unsigned>& ids) {
  for (const auto& item : items) {
    if (item.submenu)
      CollectIds(item.children, ids);
    else if (!item.separator)
      ids.push_back(item.id);
  }
}

bool Has(const std::vector<int>& ids, unsigned id) {
  // The user menu stores ids as int, so the command id is cast before the search.
  return std::find(ids.begin(), ids.end(), static_cast<int>(id)) != ids.end();
}

// Walks the table, not the menu. A table id missing from userMenu is deleted; ids in userMenu that
// are not in the table are ignored.
void DeleteTableIdsNotIn(TrayMenuModel& menu, const std::vector<int>& userMenu) {
  for (const auto& row : UserMenuTable())
    if (!Has(userMenu, row.id))
      menu.DeleteMenu(row.id);
}

}  // namespace

bool IsForwardedCommand(unsigned id) {
  // The gaps are not forwarded: 32810, 32817 and 32818 return false, as do ids outside every
  // range.
  return (id >= 32789 && id <= 32797) || id == 32801 || id == 32803 || id == 32805 || id == 32807 ||
         id == 32809 || (id >= 32811 && id <= 32816) || id == 32819 || (id >= 32826 && id <= 32836) ||
         id == 40001 || id == 40002 || id == 40005 || id == 57664 || id == 57665;
}

TrayMenuModel TrayMenuModel::Load() {
  TrayMenuModel menu;
  menu.m_items = MenuTemplate();
  return menu;
}

bool TrayMenuModel::DeleteMenu(unsigned id) {
  return DeleteIn(m_items, id);
}

bool TrayMenuModel::CheckMenuItem(unsigned id) {
  TrayMenuItem* item = FindIn(m_items, id);
  if (!item)
    return false;
  item->checked = true;
  return true;
}

bool TrayMenuModel::Contains(unsigned id) const {
  return FindIn(const_cast<std::vector<TrayMenuItem>&>(m_items), id) != nullptr;
}

bool TrayMenuModel::IsChecked(unsigned id) const {
  const TrayMenuItem* item = FindIn(const_cast<std::vector<TrayMenuItem>&>(m_items), id);
  return item && item->checked;
}

std::vector<unsigned> TrayMenuModel::CommandIds() const {
  std::vector<unsigned> ids;
  CollectIds(m_items, ids);
  return ids;
}

const std::vector<UserMenuRow>& UserMenuTable() {
  static const std::vector<UserMenuRow> table = {
      {u"기준자료 동기화", 32789},  {u"약품DB 동기화", 32805},
      {u"동기화 이력조회", 32790},  {u"미전송 자료조회", 32791},
      {u"미전송 자료전송", 32792},  {u"자료전송 이력조회", 32793},
      {u"LOG 보기", 32794},         {u"일자별 처리내용 보기", 32795},
      {u"DUR 설정", 32796},         {u"자가진단", 32803},
      {u"알리미 이력조회", 32801},  {u"도움말 보기", 32797},
      {u"Tarvenix 정보", 57664},    {u"약품조회", 32809},
      {u"심사기준 조회", 32811},    {u"감염병 조회", 32812},
      {u"각종급여기준정보", 32814}, {u"개인 투약 이력 조회", 32815},
      {u"DUR 자료실", 32816},       {u"DUR 공지사항", 32813},
      {u"DUR 교육", 40005},
  };
  return table;
}

bool IsUserMenuTableId(unsigned id) {
  const auto& table = UserMenuTable();
  return std::any_of(table.begin(), table.end(), [id](const UserMenuRow& row) { return row.id == id; });
}

bool IsReducedInstitution(const std::u16string& adminCode) {
  // A code shorter than three characters, the empty one included, is never reduced. "129..." is
  // reduced and "123..." is not.
  return adminCode.size() >= 3 && adminCode[2] == u'9';
}

// Mode 1 takes the 21 table rows in table order. Unless developer is set, it leaves out LOG 보기 and
// 일자별 처리내용 보기, giving 19 ids instead of 21. Mode 3 drops 32789 to 32795, 32801, 32803 and 32805,
// leaving 11 ids. Any other mode yields an empty list.
std::vector<int> DefaultUserMenu(int mode, bool developer) {
  std::vector<int> ids;
  for (const auto& row : UserMenuTable()) {
    if (mode == kUserMenuDefault) {
      if (!developer && (row.id == ID_LOG_VIEW || row.id == ID_DAILY_VIEW))
        continue;
      ids.push_back(static_cast<int>(row.id));
    } else if (mode == kUserMenuReduced) {
      if ((row.id >= 32789 && row.id <= 32795) || row.id == 32801 || row.id == 32803 || row.id == 32805)
        continue;
      ids.push_back(static_cast<int>(row.id));
    }
  }
  return ids;
}

std::vector<int> ParseUserMenuSetting(const std::u16string& setting) {
  std::vector<int> ids;
  size_t start = 0;
  // After the last token, start reaches size() + 1 and the loop ends. "32789||32790|" gives
  // [32789, 32790], and an empty setting gives an empty list.
  while (start <= setting.size()) {
    size_t end = setting.find(u'|', start);
    if (end == std::u16string::npos)
      end = setting.size();
    if (end > start)
      ids.push_back(plat::ParseLeadingInt(plat::Utf16ToUtf8(setting.substr(start, end - start))));
    start = end + 1;
  }
  return ids;
}

std::u16string JoinUserMenu(const std::vector<int>& ids) {
  std::u16string text;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i > 0)
      text += u'|';
    // [32789, 32790] joins to "32789|32790", and an empty list joins to an empty string.
    text += plat::Utf8ToUtf16(std::to_string(ids[i]));
  }
  return text;
}

TrayMenuModel TrimForRightClick(const TrayMenuInput& input, std::vector<int>& userMenu) {
  TrayMenuModel menu = TrayMenuModel::Load();
  const bool reduced = IsReducedInstitution(input.adminCode);
  // The developer-only commands are also removed for a reduced institution, even with [Menu]
  // Developer set.
  if (!input.developer || reduced) {
    menu.DeleteMenu(ID_LOG_VIEW);
    menu.DeleteMenu(ID_DAILY_VIEW);
  }
  // A non-empty user menu trims the menu unless the full view is on; then everything stays and the
  // full-menu entry is checked. In the trimmed view, only a reduced institution keeps the
  // full-menu entry.
  if (!userMenu.empty()) {
    if (input.fullMenu) {
      menu.CheckMenuItem(ID_FULL_MENU);
    } else {
      DeleteTableIdsNotIn(menu, userMenu);
      if (!reduced)
        menu.DeleteMenu(ID_FULL_MENU);
    }
  } else if (!reduced) {
    // The menu is not trimmed by the freshly filled list. Doing so would change nothing, since the
    // defaults hold every table id the developer check left in the menu.
    userMenu = DefaultUserMenu(kUserMenuDefault, input.developer);
    menu.DeleteMenu(ID_FULL_MENU);
  } else if (input.fullMenu) {
    menu.CheckMenuItem(ID_FULL_MENU);
  } else {
    // This is a reduced institution with an empty user menu in the normal view. The eight ids mode
    // 3 leaves out, besides the two LOG commands already gone, are removed, and the list is filled
    // with the 11 mode-3 ids.
    for (unsigned id : {32789u, 32805u, 32790u, 32791u, 32792u, 32793u, 32803u, 32801u})
      menu.DeleteMenu(id);
    userMenu = DefaultUserMenu(kUserMenuReduced, input.developer);
  }
  return menu;
}

TrayMenuModel TrimAfterUserMenuChoice(const std::vector<int>& userMenu, const std::u16string& adminCode) {
  TrayMenuModel menu = TrayMenuModel::Load();
  // The developer commands are not removed separately here; LOG 보기 and 일자별 처리내용 보기 stay only if
  // the user chose them.
  DeleteTableIdsNotIn(menu, userMenu);
  if (!IsReducedInstitution(adminCode))
    menu.DeleteMenu(ID_FULL_MENU);
  return menu;
}

TrayMenuModel TrimForFullMenuToggle(const std::vector<int>& userMenu, bool fullMenu) {
  TrayMenuModel menu = TrayMenuModel::Load();
  menu.DeleteMenu(ID_LOG_VIEW);
  menu.DeleteMenu(ID_DAILY_VIEW);
  if (fullMenu) {
    menu.CheckMenuItem(ID_FULL_MENU);
  } else if (!userMenu.empty()) {
    DeleteTableIdsNotIn(menu, userMenu);
  } else {
    // With no user menu, a fixed 13 ids go: the eight that mode 3 drops besides the LOG commands,
    // plus 32809, 32811, 32812, 32814 and 32815.
    for (unsigned id : {32789u, 32805u, 32790u, 32791u, 32792u, 32793u, 32803u, 32801u, 32815u, 32814u,
                        32812u, 32811u, 32809u})
      menu.DeleteMenu(id);
  }
  return menu;
}

}  // namespace shell
