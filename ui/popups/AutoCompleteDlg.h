#pragma once
// The reason suggestion list under the reason edit of the reason library and of the older result
// window: the recently used reasons that begin with the typed text. A pick goes to the owner that made
// the pop-up, as the signal selectLb (WM_SELECT_LB), posted: the owner handles it at its next turn of
// the event loop, after the click has been processed.
#include "ui/popups/PopupListDlg.h"

namespace ui {

class CAutoCompleteDlg : public CPopupListDlg {
  Q_OBJECT
 public:
  using CPopupListDlg::CPopupListDlg;

  // Empties the list and hides the pop-up.
  void ResetAndHide();

 signals:
  // WM_SELECT_LB: the picked row (0-based; -1 when the list has no selection).
  void selectLb(int row);

 protected:
  void OnLbnSelchangeList() override;
};

}  // namespace ui
