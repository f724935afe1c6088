/*
 * Reports a pick as a posted selectDataList signal. The row and the message number are read when
 * the pick happens, not when the signal arrives.
 */
#include "ui/popups/DataListDlg.h"

#include <QMetaObject>

#include "ui/popups/PopupMessages.h"

namespace ui {

void CDataListDlg::OnLbnSelchangeList() {
  const int row = GetCurSel();
  const unsigned message = m_bNotify != 0 ? WM_SELECT_DATALIST : WM_SELECT_DATALIST_BD2;
  QMetaObject::invokeMethod(
      this, [this, message, row] { emit selectDataList(message, row); }, Qt::QueuedConnection);
}

}  // namespace ui
