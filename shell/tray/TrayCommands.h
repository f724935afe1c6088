#pragma once
// What the main frame does with the tray menu's commands (its message map for menu 310): open the
// program's windows, start a sync or a resend, start the companion programs, open portal pages and the
// help, open the look-ups (the frame itself starts the syncs and the resend). Each handler is virtual so that
// tests can see which one a command reaches.
#include <string>
#include <vector>

#include "shell/frame/FrameParts.h"

namespace shell {

class CMainFrame;
class CTrayIcon;
class CUserMenuList;
class CToolWindowSet;

class CTrayCommands : public FrameCommands {
 public:
  static constexpr char16_t kNotReady[] = u"서비스를 준비중 입니다.";
  // "도움말 보기" before a sync has brought the help topics (the sync's component "HELP").
  static constexpr char16_t kNoHelpYet[] =
      u"도움말이 아직 없습니다. 도움말은 동기화 때 함께 받습니다.\n'기준자료 동기화'가 끝난 뒤 다시 열어 "
      u"주십시오.";

  CTrayCommands(CTrayIcon& tray, CUserMenuList& userMenu, CToolWindowSet& windows);

  // Dispatches one command id; ids nobody handles (40001, 40002, unknown) do nothing.
  void OnCommand(CMainFrame& frame, unsigned id) override;

  // The portal page of a command id ("" for an id without one).
  static std::string PortalMenuId(unsigned id);
  // The companion program of a command id ("" for an id without one): "korvend", "balmire",
  // "wenlotrix" or "quintrel".
  static std::string CompanionProgram(unsigned id);
  // The companion program's file in the program folder ("korvend" -> "<folder>/korvend").
  static std::string CompanionPath(const std::string& name);

  virtual void OnUserMenu();
  virtual void OnFullMenu();
  virtual void OnDrugInfo();
  virtual void OnParticularDisease();
  virtual void OnPersonInjectHistory();
  virtual void OnPortalPage(CMainFrame& frame, const std::string& menuId);
  virtual void OnSyncHistory();
  virtual void OnSendHistory();
  virtual void OnLogView();
  virtual void OnConfig(CMainFrame& frame);
  // The help's first topic; kNoHelpYet in the message dialog while there is none.
  virtual void OnHelp(CMainFrame& frame);
  // Starts the companion program; "서비스를 준비중 입니다." when it cannot be started.
  virtual void RunProgram(const std::string& name);
  // The user-menu dialog: true after OK with the chosen ids in `ids`.
  virtual bool ChooseUserMenu(std::vector<int>& ids);

 protected:
  CTrayIcon& m_tray;
  CUserMenuList& m_userMenu;
  CToolWindowSet& m_windows;
};

}  // namespace shell
