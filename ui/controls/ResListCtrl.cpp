/*
 * Turns on full-row selection, check boxes and grid lines, then adds eight left-aligned header
 * columns in table order, the first with zero width.
 */
#include "ui/controls/ResListCtrl.h"

namespace ui {

void CResListCtrl::InitColumns() {
  SetExtendedStyle(kExFullRowSelect | kExCheckBoxes | kExGridLines);
  struct Column {
    const char16_t* heading;
    int width;
  };
  static constexpr Column kColumns[] = {
      {u" ", 0},          {u" ", 20},         {u"구분", 60},         {u"DUR점검내용", 210},
      {u"입력약품", 158}, {u"복용약품", 158}, {u"예외사유코드", 88}, {u"예외사유명", 88},
  };
  int at = 0;
  for (const Column& column : kColumns)
    InsertColumn(at++, column.heading, Qt::AlignLeft, column.width);
}

}  // namespace ui
