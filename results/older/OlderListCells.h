#pragma once
// What the older result window's list (CResListCtrl, eight columns) shows in one cell of a finding:
// the window is the list's item-info provider and fills the list's record from the finding, its
// exclusion entry and the prescription class. The list keeps no data of its own.
//
// Columns: 0 nothing; 1 the exclusion check box of a finding marked "I" or "J", ticked while its entry
// is on; 2 where the finding comes from ("처방비교", "조제비교", "처방전내", or "판매약품" for class 4);
// 3 the message, its bracketed part drawn first in bold and colour (the text before the "[" is not
// drawn); 4 and 5 the two drugs' names; 6 the reason code beside a reason text ("Text입력" for a text
// without a code); 7 the reason text.
#include "check/records/CheckResult.h"
#include "ui/controls/QuickListItemInfo.h"

namespace results {

// Fills the record the list asks with (item and subitem set by the list) for `result`; `excluded` is
// the row's exclusion entry.
void FillOlderCellInfo(ui::QuickListItemInfo& info, const check::C점검결과& result, bool excluded,
                       int prscClass);

}  // namespace results
