#pragma once
// The program's modeless tool windows, one of each at a time: the log window, the sync history, the
// transmission history and the settings window. Opening one that is open shows it again; each clears
// its pointer here when it goes.
#include "shell/frame/FrameParts.h"

namespace net {
class CCertManager;
}

namespace shell {

class CDbDlg;
class CDurConfigDlg;
class CLogDlg;

class CToolWindowSet : public ToolWindows {
 public:
  CToolWindowSet() = default;
  ~CToolWindowSet() override;
  CToolWindowSet(const CToolWindowSet&) = delete;
  CToolWindowSet& operator=(const CToolWindowSet&) = delete;

  void OpenLogView();
  void OpenSyncHistory();
  void OpenSendHistory();
  void OpenConfig(CMainFrame& frame);

  void CloseForShutdown() override;
  void CloseSettingsWindow() override;
  void DestroyAll() override;

  CLogDlg* g_pLogDlg = nullptr;
  CDbDlg* g_pSyncHistDlg = nullptr;
  CDbDlg* g_pSendHistDlg = nullptr;
  CDurConfigDlg* g_pConfigDlg = nullptr;
};

}  // namespace shell
