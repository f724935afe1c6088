/*
 * Carries out a tray-menu command by id. OnCommand tries the portal page table first, then the
 * companion programs, then its own switch of dialogs, menu changes and tool windows, and ignores
 * any other id. Lookup commands go through ui::GetTrayLookups and show kNotReady when none is set,
 * with licence numbers loaded before and stored after through the licence store. Menu changes set
 * the tray's m_bFullMenu and show the trimmed menu.
 */
#include "shell/tray/TrayCommands.h"

#include <map>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "platform/files/Files.h"
#include "platform/install/ProgramFolder.h"
#include "platform/install/ProgramNames.h"
#include "platform/processes/Process.h"
#include "platform/text/Text.h"
#include "shell/frame/MainFrame.h"
#include "shell/tools/ToolWindowSet.h"
#include "shell/tray/LicenceStore.h"
#include "shell/tray/TrayIcon.h"
#include "shell/tray/TrayMenu.h"
#include "shell/tray/UserMenuList.h"
#include "shell/tray/UserMenuSelectDlg.h"
#include "ui/TrayLookups.h"
#include "ui/messages/MessageSink.h"

namespace shell {

CTrayCommands::CTrayCommands(CTrayIcon& tray, CUserMenuList& userMenu, CToolWindowSet& windows)
    : m_tray(tray), m_userMenu(userMenu), m_windows(windows) {}

std::string CTrayCommands::PortalMenuId(unsigned id) {
  // Built on the first call. An id missing here gives an empty string, which OnCommand reads as
  // not a portal page.
  static const std::map<unsigned, std::string> pages = {
      {32811, "MP00000141"}, {32814, "MP00000075"}, {32826, "MP00000236"}, {32827, "MP00000232"},
      {32828, "MP00000233"}, {32829, "MP00000234"}, {32830, "MP00000235"}, {32831, "MP00000733"},
      {32832, "MP00000237"}, {32833, "MP00001058"}, {32834, "MP10000037"}, {32835, "MP10000036"},
      {32836, "MP00000644"}, {32816, "MP00000192"}, {32813, "MP00000171"}, {40005, "MP00000203"},
  };
  const auto it = pages.find(id);
  return it == pages.end() ? std::string() : it->second;
}

std::string CTrayCommands::CompanionProgram(unsigned id) {
  // The programs' names here: no extension, lower case.
  switch (id) {
    case ID_UNSENT_VIEW:
      return "korvend";
    case ID_DAILY_VIEW:
      return "balmire";
    case ID_SELF_DIAGNOSIS:
      return plat::installed::kDiagnosisProgram;
    case ID_ALIMI_HISTORY:
      return "quintrel";
    default:
      return {};
  }
}

std::string CTrayCommands::CompanionPath(const std::string& name) {
  return plat::InProgramFolder(name);
}

void CTrayCommands::OnCommand(CMainFrame& frame, unsigned id) {
  // The portal table is tried first, so an id listed there never reaches the companion programs or
  // the switch below.
  if (const std::string page = PortalMenuId(id); !page.empty())
    return OnPortalPage(frame, page);
  if (const std::string program = CompanionProgram(id); !program.empty())
    return RunProgram(program);
  switch (id) {
    case ID_USER_MENU:
      return OnUserMenu();
    case ID_FULL_MENU:
      return OnFullMenu();
    case ID_DRUG_INFO:
      return OnDrugInfo();
    case ID_PARTICULAR_DISEASE:
      return OnParticularDisease();
    case ID_PERSON_INJECT_HISTORY:
      return OnPersonInjectHistory();
    case ID_SYNC_HISTORY:
      return OnSyncHistory();
    case ID_SEND_HISTORY:
      return OnSendHistory();
    case ID_LOG_VIEW:
      return OnLogView();
    case ID_CONFIG:
      return OnConfig(frame);
    case ID_HELP_VIEW:
      return OnHelp(frame);
    default:
      return;
  }
}

bool CTrayCommands::ChooseUserMenu(std::vector<int>& ids) {
  CUserMenuSelectDlg dialog;
  // The dialog starts from the current ids, and they are written back only on acceptance, so a
  // cancel leaves the caller's vector as it was.
  dialog.m_arrIds = ids;
  if (dialog.DoModal() != QDialog::Accepted)
    return false;
  ids = dialog.m_arrIds;
  return true;
}

void CTrayCommands::OnUserMenu() {
  // Working on a copy keeps the stored user menu unchanged when the chooser is cancelled.
  std::vector<int> ids = m_userMenu.m_userMenuIds;
  if (!ChooseUserMenu(ids))
    return;
  m_userMenu.m_userMenuIds = ids;
  // Written at once, not only when the program closes: a program that the end of the display ends has
  // no close of its own.
  m_userMenu.SaveUserMenu();
  const TrayMenuModel menu = TrimAfterUserMenuChoice(ids, core::g_cfgDur.Get()->GetAdminCode());
  // Choosing a user menu always leaves full-menu mode, so the next OnFullMenu turns it back on.
  m_tray.m_bFullMenu = false;
  m_tray.ShowMenu(menu);
}

void CTrayCommands::OnFullMenu() {
  // The mode is flipped first, then the menu is trimmed with the new value. From the user menu,
  // one press shows the full menu and the next shows the user menu again.
  m_tray.m_bFullMenu = !m_tray.m_bFullMenu;
  m_tray.ShowMenu(TrimForFullMenuToggle(m_userMenu.m_userMenuIds, m_tray.m_bFullMenu));
}

void CTrayCommands::OnDrugInfo() {
  if (ui::TrayLookups* lookups = ui::GetTrayLookups())
    lookups->ShowDrugSearch();
  else
    ui::Messages().ShowCommonMessage(kNotReady);
}

void CTrayCommands::OnParticularDisease() {
  ui::TrayLookups* lookups = ui::GetTrayLookups();
  if (!lookups) {
    ui::Messages().ShowCommonMessage(kNotReady);
    return;
  }
  std::vector<std::u16string> licences;
  LoadDoctorLicences(licences);
  const std::u16string kept = lookups->RunParticularDisease(core::g_cfgDur.Get()->GetAdminCode(), licences);
  // An empty return stores nothing, and a non-empty one is added unless DUR_DOCINFO holds it
  // already.
  if (!kept.empty())
    AddDoctorLicence(kept);
}

void CTrayCommands::OnPersonInjectHistory() {
  ui::TrayLookups* lookups = ui::GetTrayLookups();
  if (!lookups) {
    ui::Messages().ShowCommonMessage(kNotReady);
    return;
  }
  std::vector<std::u16string> licences;
  LoadDoctorLicences(licences);
  ui::PatientInput entered;
  if (!lookups->RunPersonInjectInput(core::g_cfgDur.Get()->GetAdminCode(), licences, entered))
    return;
  // There is no empty test here because AddDoctorLicence itself skips an empty number.
  AddDoctorLicence(entered.licenceNo);
  // What was typed goes to the wire as the chooser's requests carry it.
  lookups->SelectMediHistory(plat::Utf16ToCp949(entered.juminNo), plat::Utf16ToCp949(entered.adminCode),
                             plat::Utf16ToCp949(entered.licenceNo));
}

void CTrayCommands::OnPortalPage(CMainFrame& frame, const std::string& menuId) {
  frame.OpenPortalPage(menuId);
}

void CTrayCommands::OnSyncHistory() {
  m_windows.OpenSyncHistory();
}

void CTrayCommands::OnSendHistory() {
  m_windows.OpenSendHistory();
}

void CTrayCommands::OnLogView() {
  m_windows.OpenLogView();
}

void CTrayCommands::OnConfig(CMainFrame& frame) {
  m_windows.OpenConfig(frame);
}

void CTrayCommands::OnHelp(CMainFrame& frame) {
  // The path is joined with no separator, so m_strHelpPath must end with one: "/opt/dur/help/"
  // gives "/opt/dur/help/index.htm".
  const std::string topic = plat::Utf16ToUtf8(core::g_cfgDur.Get()->m_strHelpPath) + "index.htm";
  // The help folder comes with the first sync; until then the user would see nothing happen.
  if (!plat::FileExists(topic)) {
    core::g_durLogger.Log("OnHelp: no help yet: " + topic, nullptr, core::LOG_INFO);
    ui::Messages().ShowCommonMessage(kNoHelpYet);
    return;
  }
  // A failure to open an existing topic is only logged, and unlike the missing-help case, the user
  // gets no message.
  if (!frame.OpenHelpTopic(topic))
    core::g_durLogger.Log("OnHelp: the help cannot be shown", nullptr, core::LOG_ERROR);
}

void CTrayCommands::RunProgram(const std::string& name) {
  const std::string path = CompanionPath(name);
  // A return of -1 from StartProcess counts as failure, and the full path is logged so a program
  // absent from the folder can be traced.
  if (plat::StartProcess(path, {}) == -1) {
    core::g_durLogger.Log("RunProgram failed: " + path, nullptr, core::LOG_ERROR);
    ui::Messages().ShowCommonMessage(kNotReady);
  }
}

}  // namespace shell
