#include "shell/tools/ToolWindowSet.h"

#include <QCoreApplication>
#include <QEvent>

#include "core/logs/LogFile.h"
#include "core/settings/DurCfg.h"
#include "net/certificates/CertManager.h"
#include "shell/frame/MainFrame.h"
#include "shell/settings/DurConfigDlg.h"
#include "shell/tools/DbDlg.h"
#include "shell/tools/LogDlg.h"
#include "ui/messages/MessageSink.h"

namespace shell {

namespace {

template <class Window>
void ShowAgain(Window* window) {
  window->showNormal();
  window->raise();
  window->activateWindow();
}

template <class Window>
void DeleteNow(Window*& window) {
  Window* doomed = window;
  window = nullptr;
  delete doomed;
}

}  // namespace

CToolWindowSet::~CToolWindowSet() {
  DestroyAll();
}

void CToolWindowSet::OpenLogView() {
  if (g_pLogDlg)
    return ShowAgain(g_pLogDlg);
  g_pLogDlg = new CLogDlg(&g_pLogDlg);
  g_pLogDlg->OnInitDialog();
  g_pLogDlg->show();
}

void CToolWindowSet::OpenSyncHistory() {
  if (g_pSyncHistDlg)
    return ShowAgain(g_pSyncHistDlg);
  g_pSyncHistDlg = new CDbDlg(&g_pSyncHistDlg, core::g_logSync, true);
  g_pSyncHistDlg->OnInitDialog();
  g_pSyncHistDlg->show();
}

void CToolWindowSet::OpenSendHistory() {
  if (g_pSendHistDlg)
    return ShowAgain(g_pSendHistDlg);
  g_pSendHistDlg = new CDbDlg(&g_pSendHistDlg, core::g_logResend, false);
  g_pSendHistDlg->OnInitDialog();
  g_pSendHistDlg->show();
}

void CToolWindowSet::OpenConfig(CMainFrame& frame) {
  ConfigServices services{core::g_cfgDur, net::g_pCert, *frame.Window(), frame.Timers(),
                          [](const std::u16string& text) {
                            ui::ShowMessageBox(text, ui::MB_OK);
                          }};
  CDurConfigDlg::Open(g_pConfigDlg, std::move(services));
}

void CToolWindowSet::CloseForShutdown() {
  // The close may come inside a nested loop of one of these windows (logging out while its message box
  // is open): each goes with deleteLater() once its own handlers have returned, and clears its pointer
  // now.
  if (g_pLogDlg)
    static_cast<QDialog*>(g_pLogDlg)->done(QDialog::Rejected);
  if (g_pSyncHistDlg)
    g_pSyncHistDlg->Destroy();
  if (g_pConfigDlg)
    g_pConfigDlg->PostDestroy();
}

void CToolWindowSet::CloseSettingsWindow() {
  if (g_pConfigDlg)
    g_pConfigDlg->PostDestroy();
}

void CToolWindowSet::DestroyAll() {
  // The program's loops have ended, so no handler of these windows is running any more.
  DeleteNow(g_pLogDlg);
  DeleteNow(g_pSyncHistDlg);
  DeleteNow(g_pSendHistDlg);
  DeleteNow(g_pConfigDlg);
  // And those that went before are deleted now, with no loop left to do it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace shell
