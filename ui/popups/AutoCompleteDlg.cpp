#include "ui/popups/AutoCompleteDlg.h"

#include <QMetaObject>

namespace ui {

void CAutoCompleteDlg::ResetAndHide() {
  ResetContent();
  hide();
}

void CAutoCompleteDlg::OnLbnSelchangeList() {
  const int row = GetCurSel();
  // Posted: dropped if the pop-up goes before the event loop reaches it.
  QMetaObject::invokeMethod(
      this, [this, row] { emit selectLb(row); }, Qt::QueuedConnection);
}

}  // namespace ui
