#pragma once
// The quick list of the older result window, with its fixed columns.
#include "ui/controls/QuickList.h"

namespace ui {

class CResListCtrl : public CQuickList {
  Q_OBJECT
 public:
  using CQuickList::CQuickList;

  // Full-row select, check boxes and grid lines (replacing other extended styles), and the eight
  // left-aligned columns.
  void InitColumns();
};

}  // namespace ui
