#pragma once
// The spreadsheet grid as QorSp reaches it: the members of the grid control by dispatch id, with
// the values QorSp writes. A grid is any automation object that answers these ids; the Qt adapter
// and the tests' recording grid both do.
#include "automation/DispatchMap.h"

namespace olvix::grid {

using automation::DispId;

constexpr DispId kAction = 1;  // written last to perform an action
constexpr DispId kActiveCol = 2;
constexpr DispId kActiveRow = 3;
constexpr DispId kBlockMode = 12;
constexpr DispId kCellType = 18;
constexpr DispId kCol = 22;
constexpr DispId kCol2 = 23;
constexpr DispId kLock = 64;
constexpr DispId kMaxCols = 67;
constexpr DispId kMaxRows = 68;
constexpr DispId kOperationMode = 76;
constexpr DispId kSortPrepare = 98;
constexpr DispId kRow = 102;
constexpr DispId kRow2 = 103;
constexpr DispId kSortBy = 126;
constexpr DispId kTypeComboBoxCurSel = 145;
constexpr DispId kMoneyAlign = 168;
constexpr DispId kValue = 195;
constexpr DispId kSelectBlock = 207;
constexpr DispId kSelectBlockOption = 210;
constexpr DispId kColorChanged = 215;
constexpr DispId kColWidth = 217;
constexpr DispId kRowHeight = 220;
constexpr DispId kSortKey = 221;
constexpr DispId kSortKeyOrder = 222;
constexpr DispId kSelBackColor = 289;
// The standard members, and the container's.
constexpr DispId kText = -517;
constexpr DispId kBackColor = -501;
constexpr DispId kRefresh = -550;
constexpr DispId kEnabled = -514;
constexpr DispId kSetFocus = 0x60010000;

// Actions.
constexpr int32_t kActionActivateCell = 0;
constexpr int32_t kActionDeleteCol = 4;
constexpr int32_t kActionDeleteRow = 5;
constexpr int32_t kActionInsertCol = 6;
constexpr int32_t kActionInsertRow = 7;
constexpr int32_t kActionSort = 25;

}  // namespace olvix::grid
