#pragma once
// A general drop-down list under an edit of a look-up dialog, filled with known values. A pick goes to
// the owner that made the pop-up, as the signal selectDataList, posted, with the message number the
// owner chose through m_bNotify: WM_SELECT_DATALIST (0xBD3) when it is set, 0xBD2 when it is 0.
#include "ui/popups/PopupListDlg.h"

namespace ui {

class CDataListDlg : public CPopupListDlg {
  Q_OBJECT
 public:
  using CPopupListDlg::CPopupListDlg;

  // Chooses the message of a pick; 0 after construction. Written by the owner after creation.
  int m_bNotify = 0;

 signals:
  // A pick: `message` is WM_SELECT_DATALIST or WM_SELECT_DATALIST_BD2, `row` the picked row.
  void selectDataList(unsigned message, int row);

 protected:
  void OnLbnSelchangeList() override;
};

}  // namespace ui
