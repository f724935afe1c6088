/*
 * Implements QorSp, which drives one spreadsheet-style grid (curSP) through its dispatch member
 * ids. Nearly every member goes through Grid(), Get and Put, so curSP must be assigned first or
 * error 91 is raised. The grid keeps one current cell, block range and action, so each member
 * writes Row/Col, and Row2/Col2 or BlockMode where needed, before the value or Action write that
 * uses them, and it leaves the current cell moved afterwards. Sums and column numbers given as
 * text are parsed through QorFun's Chg. The row-change event goes out through m_events to sinks
 * registered by Advise.
 */
#include "utilitylib/classes/QorSp.h"

#include "automation/RuntimeError.h"
#include "platform/text/Text.h"
#include "utilitylib/basic/VbConversion.h"
#include "utilitylib/basic/VbFormat.h"
#include "utilitylib/classes/OlvixEnums.h"
#include "utilitylib/classes/OlvixLibrary.h"
#include "utilitylib/classes/QorFun.h"
#include "utilitylib/dispatch/DispatchCalls.h"
#include "utilitylib/dispatch/OlvixMembers.h"
#include "utilitylib/forms/GridContract.h"

namespace olvix {
namespace {

using automation::Currency;
using automation::RaiseRuntimeError;
using automation::RuntimeErrorNumber;

constexpr VarType I4 = VarType::I4;
constexpr VarType Str = VarType::BStr;
constexpr VarType Any = VarType::Variant;
constexpr VarType None = VarType::Empty;
// By-reference longs let spRowSum and spColSum write their whole-range defaults back to the
// caller.
const ParamSpec kLongByRef{VarType::I4, true};

// Text pieces of the money column list, by QorFun::StrCount and QorFun::strSelect.
std::vector<int32_t> MoneyColumns(const std::u16string& list) {
  std::vector<int32_t> columns;
  const std::u16string trimmed = plat::TrimBlanks16(list);
  // An empty list yields no columns, and SpLetTable then writes every cell as plain text.
  if (trimmed.empty())
    return columns;
  std::vector<Variant> countArgs{trimmed, u","};
  const int32_t count = ToLong(CallQorFun(kFunStrCount, countArgs));
  for (int32_t k = 1; k <= count; ++k) {
    std::vector<Variant> pieceArgs{trimmed, u",", k};
    const std::u16string piece = ToText(CallQorFun(kFunStrSelect, pieceArgs));
    // A piece that is not a number becomes column 0, which no field matches, because fields are
    // compared as column - 1 against 0-based j.
    const auto number = ParseNumberText(piece);
    columns.push_back(number ? static_cast<int32_t>(*number) : 0);
  }
  return columns;
}

std::u16string Trimmed(const Variant& value) {
  return plat::TrimBlanks16(ToText(value));
}

}  // namespace

const automation::DispatchMap& QorSp::Map() {
  static const automation::DispatchMap map = [] {
    automation::DispatchMap m;
    m.Add(PropertyEntry<QorSp>(kSpCurSP, u"curSP", VarType::Dispatch, {}, 0, &QorSp::GetCurSP,
                               &QorSp::PutCurSP));
    m.Add(
        PropertyEntry<QorSp>(kSpCell, u"Cell", Any, {{I4}, {I4}, {I4}}, 1, &QorSp::GetCell, &QorSp::PutCell));
    m.Add(MethodEntry<QorSp>(kSpRowSum, u"spRowSum", {kLongByRef, kLongByRef, {I4}, {I4}}, VarType::Currency,
                             &QorSp::SpRowSum, 3));
    m.Add(MethodEntry<QorSp>(kSpColSum, u"spColSum", {{I4}, kLongByRef, kLongByRef}, VarType::Currency,
                             &QorSp::SpColSum, 1));
    m.Add(MethodEntry<QorSp>(kSpGetTable, u"spGetTable", {}, Any, &QorSp::SpGetTable));
    m.Add(
        PropertyEntry<QorSp>(kSpLetTable, u"spLetTable", Any, {{Str}, {I4}}, 2, nullptr, &QorSp::SpLetTable));
    m.Add(MethodEntry<QorSp>(kSpDelRow, u"spDelRow", {{I4}}, None, &QorSp::SpDelRow, 1));
    m.Add(MethodEntry<QorSp>(kSpDelCol, u"spDelCol", {{I4}}, None, &QorSp::SpDelCol, 1));
    m.Add(MethodEntry<QorSp>(kSpInsRow, u"spInsRow", {{I4}}, None, &QorSp::SpInsRow, 1));
    m.Add(MethodEntry<QorSp>(kSpInsCol, u"spInsCol", {{I4}}, None, &QorSp::SpInsCol, 1));
    m.Add(PropertyEntry<QorSp>(kSpMaxRows, u"MaxRows", I4, {}, 0, &QorSp::GetMaxRows, &QorSp::PutMaxRows));
    m.Add(PropertyEntry<QorSp>(kSpCRow, u"cRow", I4, {}, 0, &QorSp::GetCRow, nullptr));
    m.Add(PropertyEntry<QorSp>(kSpCCol, u"cCol", I4, {}, 0, &QorSp::GetCCol, nullptr));
    m.Add(PropertyEntry<QorSp>(kSpLock, u"spLock", VarType::Bool, {{I4}, {I4}, {I4}, {I4}}, 2, nullptr,
                               &QorSp::PutSpLock));
    m.Add(MethodEntry<QorSp>(kSpBlock, u"spBlock", {{I4}, {I4}, {I4}, {I4}}, None, &QorSp::SpBlock, 2));
    m.Add(MethodEntry<QorSp>(kSpGoCell, u"spGoCell", {{I4}, {I4}}, None, &QorSp::SpGoCell));
    m.Add(PropertyEntry<QorSp>(kSpCol, u"Col", I4, {}, 0, nullptr, &QorSp::PutCol));
    m.Add(PropertyEntry<QorSp>(kSpRow, u"Row", I4, {}, 0, nullptr, &QorSp::PutRow));
    m.Add(MethodEntry<QorSp>(kSpSetFocus, u"SetFocus", {}, None, &QorSp::SetFocus));
    m.Add(PropertyEntry<QorSp>(kSpEnabled, u"Enabled", VarType::Bool, {}, 0, nullptr, &QorSp::PutEnabled));
    m.Add(PropertyEntry<QorSp>(kSpSelectMode, u"sp셀선택모드", I4, {}, 0, nullptr, &QorSp::PutSelectMode));
    m.Add(MethodEntry<QorSp>(kSpLineAdd, u"spLineAdd", {{I4}, {I4}, {VarType::Bool}}, None, &QorSp::SpLineAdd,
                             3));
    m.Add(MethodEntry<QorSp>(kSpSort, u"spSort", {{I4}, {VarType::Bool}, {I4}}, None, &QorSp::SpSort, 1));
    m.Add(PropertyEntry<QorSp>(kSpBlockColor, u"spBlockColor", I4, {}, 0, nullptr, &QorSp::PutBlockColor));
    m.Add(PropertyEntry<QorSp>(kSpCellColor, u"spCellColor", I4, {{I4}, {I4}}, 2, nullptr,
                               &QorSp::PutCellColor));
    m.Add(MethodEntry<QorSp>(kSpDateDisposalGet, u"spDateDisposalGet", {{Str}}, Str,
                             &QorSp::SpDateDisposalGet));
    m.Add(MethodEntry<QorSp>(kSpDateDisposalLet, u"spDateDisposalLet", {{Str}}, Str,
                             &QorSp::SpDateDisposalLet));
    m.Add(MethodEntry<QorSp>(kSpImeModeHangle, u"spIME_Mode_Hangle", {{I4}, {VarType::Bool}}, None,
                             &QorSp::Nothing));
    m.Add(PropertyEntry<QorSp>(kSpRowHeight, u"RowHeight", VarType::R8, {{I4}}, 0, nullptr,
                               &QorSp::PutRowHeight));
    m.Add(
        PropertyEntry<QorSp>(kSpColWidth, u"ColWidth", VarType::R8, {{I4}}, 0, nullptr, &QorSp::PutColWidth));
    m.Add(PropertyEntry<QorSp>(kSpCellType, u"sp셀타입", I4, {{I4}, {I4}}, 0, nullptr, &QorSp::PutCellType));
    m.Add(MethodEntry<QorSp>(kSpFindDuplicate, u"sp중복데이타존재여부", {{I4}, {Str}, {I4}}, I4,
                             &QorSp::FindDuplicate));
    m.Add(MethodEntry<QorSp>(kSpXxClick, u"xx_Click", {{I4}, {I4}}, None, &QorSp::XxClick));
    return m;
  }();
  return map;
}

automation::HRESULT QorSp::Advise(const automation::ObjectRef& sink, uint32_t& cookie) {
  return m_events.Advise(sink, cookie);
}

automation::HRESULT QorSp::Unadvise(uint32_t cookie) {
  return m_events.Unadvise(cookie);
}

// Every Get, Put and call on the grid passes through here, so error 91 is raised while curSP is
// unassigned.
automation::AutomationObject& QorSp::Grid() {
  if (!m_grid)
    RaiseRuntimeError(RuntimeErrorNumber::kObjectNotSet);
  return *m_grid;
}

Variant QorSp::Get(automation::DispId id, std::vector<Variant> indexes) {
  return GetMember(Grid(), id, std::move(indexes));
}

void QorSp::Put(automation::DispId id, const Variant& value, std::vector<Variant> indexes) {
  PutMember(Grid(), id, value, std::move(indexes));
}

void QorSp::Action(int32_t action) {
  Put(grid::kAction, action);
}

int32_t QorSp::MaxRowsOf() {
  return ToLong(Get(grid::kMaxRows));
}

int32_t QorSp::MaxColsOf() {
  return ToLong(Get(grid::kMaxCols));
}

// The cell's Value is read as text and parsed by Chg with xNum. The scaled integer sums are added
// with an overflow check, so a sum that does not fit raises the overflow error instead of wrapping
// around.
void QorSp::AddCellTo(Currency& total) {
  Variant text = ToText(Get(grid::kValue));
  std::vector<Variant> args{Variant::Ref(&text), int32_t{xNum}};
  const Currency cell = ToCurrency(CallQorFun(kFunChg, args));
  if (__builtin_add_overflow(total.scaled, cell.scaled, &total.scaled))
    RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
}

Variant QorSp::GetCurSP(DispatchArgs&) {
  return m_grid;
}

void QorSp::PutCurSP(DispatchArgs&, const Variant& value) {
  m_grid = value.Object();
}

Variant QorSp::GetCell(DispatchArgs& a) {
  // A negative row answers Empty without touching the grid.
  if (a.I4(0) < 0)
    return {};
  Put(grid::kRow, a.I4(0));
  Put(grid::kCol, a.I4(1));
  // The third index picks how the cell is read: checkbox cells by Text, combo cells by the current
  // selection index as an Integer, and any other type by Value.
  switch (a.I4(2)) {
    case xChk:
      return Get(grid::kText);
    case xCombo:
      return ToInteger(Get(grid::kTypeComboBoxCurSel));
    default:
      return Get(grid::kValue);
  }
}

void QorSp::PutCell(DispatchArgs& a, const Variant& value) {
  Put(grid::kRow, a.I4(0));
  Put(grid::kCol, a.I4(1));
  const VarType type = value.type();
  // Null on a checkbox becomes empty text, and a blank combo value (Null, Empty or an empty
  // string) selects index 0. Types other than these three write nothing, but Row and Col have
  // already been moved.
  switch (a.I4(2)) {
    case xNormal:
      Put(grid::kValue, value);
      break;
    case xChk:
      Put(grid::kText, type == VarType::Null ? Variant(std::u16string()) : value);
      break;
    case xCombo: {
      const bool blank =
          type == VarType::Null || type == VarType::Empty || (type == VarType::BStr && value.BStr().empty());
      Put(grid::kTypeComboBoxCurSel, blank ? Variant(int16_t{0}) : value);
      break;
    }
    default:
      break;
  }
}

Variant QorSp::SpRowSum(DispatchArgs& a) {
  // A start of -1 asks for the whole column: 1 and MaxRows are written back through the
  // by-reference arguments before the loop reads the range.
  if (a.I4(0) == -1) {
    a.Ref(0) = int32_t{1};
    a.Ref(1) = MaxRowsOf();
  }
  const int32_t col = a.I4(2);
  Currency total;
  // The counter is 64-bit so that the loop still ends when the end row is the largest 32-bit
  // value.
  for (int64_t r = a.I4(0); r <= a.I4(1); ++r) {
    Put(grid::kCol, col);
    Put(grid::kRow, static_cast<int32_t>(r));
    AddCellTo(total);
  }
  // A nonzero fourth argument moves the current row there afterwards; otherwise the current row
  // stays on the last row summed.
  if (a.I4(3) != 0)
    Put(grid::kRow, a.I4(3));
  return total;
}

Variant QorSp::SpColSum(DispatchArgs& a) {
  // A start column of -1 means all columns, 1 through MaxCols, written back to the caller just as
  // in spRowSum.
  if (a.I4(1) == -1) {
    a.Ref(1) = int32_t{1};
    a.Ref(2) = MaxColsOf();
  }
  Currency total;
  for (int64_t c = a.I4(1); c <= a.I4(2); ++c) {
    Put(grid::kCol, static_cast<int32_t>(c));
    Put(grid::kRow, a.I4(0));
    AddCellTo(total);
  }
  return total;
}

Variant QorSp::SpGetTable(DispatchArgs&) {
  const int32_t rows = std::max(MaxRowsOf(), 0);
  const int32_t cols = std::max(MaxColsOf(), 0);
  // Row 0 and column 0 of the array stay empty, so grid cell (r, c) lands at (r, c). Negative
  // counts are clamped to 0, which leaves only that empty corner.
  automation::SafeArray table({{0, static_cast<uint32_t>(rows) + 1}, {0, static_cast<uint32_t>(cols) + 1}});
  for (int32_t r = 1; r <= rows; ++r) {
    const int32_t rowCols = MaxColsOf();  // read again for every row, as the grid may change
    for (int32_t c = 1; c <= rowCols; ++c) {
      Put(grid::kCol, c);
      Put(grid::kRow, r);
      // The array was sized from the first column count, so a row that now reports more columns
      // raises a subscript error instead of writing past the array.
      if (c > cols)
        RaiseRuntimeError(RuntimeErrorNumber::kSubscriptOutOfRange);
      table.At({r, c}) = ToText(Get(grid::kValue));
    }
  }
  return table;
}

// The array is read as (field, record): its first dimension gives grid columns and its second
// gives rows, so element (j, i) goes to column j + 1, row i + 1. The loops start at index 0, so an
// array whose lower bound is above 0 raises a subscript error in element().
void QorSp::SpLetTable(DispatchArgs& a, const Variant& value) {
  const Variant plain = PlainValue(value);
  if (plain.type() != VarType::Array)
    RaiseRuntimeError(RuntimeErrorNumber::kTypeMismatch);
  const automation::SafeArray& table = plain.Array();
  if (table.dimensions() != 2)
    RaiseRuntimeError(RuntimeErrorNumber::kSubscriptOutOfRange);
  const std::vector<int32_t> money = MoneyColumns(a.BStr(0));
  // The row height defaults to 16 when the second argument is below 1.
  const int32_t height = a.I4(1) >= 1 ? a.I4(1) : 16;
  // The grid is emptied first and then grown one row per record, so each new row gets the height
  // right after it is added.
  Put(grid::kMaxRows, int32_t{0});
  const auto element = [&](int32_t field, int32_t record) -> const Variant& {
    if (field < table.LowerBound(0) || record < table.LowerBound(1))
      RaiseRuntimeError(RuntimeErrorNumber::kSubscriptOutOfRange);
    return table.At({field, record});
  };
  for (int32_t i = 0; i <= table.UpperBound(1); ++i) {
    const int32_t rows = MaxRowsOf() + 1;
    Put(grid::kMaxRows, rows);
    Put(grid::kRowHeight, static_cast<double>(height), {rows});
    for (int32_t j = 0; j <= table.UpperBound(0); ++j) {
      Put(grid::kCol, j + 1);
      Put(grid::kRow, i + 1);
      const Variant& cell = element(j, i);
      if (money.empty()) {
        Put(grid::kValue, ToText(cell));
        continue;
      }
      // List entry n matches field n - 1, which is grid column n; that cell gets alignment 1 and
      // digit grouping. Other cells get the raw value, written once for each list entry checked
      // before a match.
      for (int32_t column : money) {
        if (column - 1 == j) {
          Put(grid::kMoneyAlign, int32_t{1});
          Put(grid::kValue, FormatDigits(cell, u"###,###,###,###"));
          break;
        }
        Put(grid::kValue, cell);
      }
    }
  }
}

Variant QorSp::SpDelRow(DispatchArgs& a) {
  // Zero means the active row. The delete action works on the Row set just before it, and MaxRows
  // then shrinks by one.
  Put(grid::kRow, a.I4(0) != 0 ? Variant(a.I4(0)) : Get(grid::kActiveRow));
  Action(grid::kActionDeleteRow);
  Put(grid::kMaxRows, MaxRowsOf() - 1);
  return {};
}

Variant QorSp::SpDelCol(DispatchArgs& a) {
  Put(grid::kCol, a.I4(0) != 0 ? Variant(a.I4(0)) : Get(grid::kActiveCol));
  Action(grid::kActionDeleteCol);
  Put(grid::kMaxCols, MaxColsOf() - 1);
  return {};
}

Variant QorSp::SpInsRow(DispatchArgs& a) {
  Put(grid::kRow, a.I4(0) != 0 ? Variant(a.I4(0)) : Get(grid::kActiveRow));
  // MaxRows grows before the insert action. The new row then gets height 16 at the Row read back
  // from the grid.
  Put(grid::kMaxRows, MaxRowsOf() + 1);
  Action(grid::kActionInsertRow);
  Put(grid::kRowHeight, 16.0, {Get(grid::kRow)});
  return {};
}

Variant QorSp::SpInsCol(DispatchArgs& a) {
  Put(grid::kCol, a.I4(0) != 0 ? Variant(a.I4(0)) : Get(grid::kActiveCol));
  Put(grid::kMaxCols, MaxColsOf() + 1);
  Action(grid::kActionInsertCol);
  return {};
}

Variant QorSp::GetMaxRows(DispatchArgs&) {
  return Get(grid::kMaxRows);
}

void QorSp::PutMaxRows(DispatchArgs&, const Variant& value) {
  Put(grid::kMaxRows, value);
}

Variant QorSp::GetCRow(DispatchArgs&) {
  return Get(grid::kActiveRow);
}

Variant QorSp::GetCCol(DispatchArgs&) {
  return Get(grid::kActiveCol);
}

void QorSp::PutSpLock(DispatchArgs& a, const Variant& value) {
  const int32_t row = a.I4(0), col = a.I4(1), row2 = a.I4(2), col2 = a.I4(3);
  // A -1 for column or row covers 1 through MaxCols or MaxRows, and the matching end index is then
  // ignored.
  if (col == -1) {
    Put(grid::kCol, int32_t{1});
    Put(grid::kCol2, MaxColsOf());
  } else {
    Put(grid::kCol, col);
    Put(grid::kCol2, col2);
  }
  if (row == -1) {
    Put(grid::kRow, int32_t{1});
    Put(grid::kRow2, MaxRowsOf());
  } else {
    Put(grid::kRow, row);
    Put(grid::kRow2, row2);
  }
  // BlockMode is on only for the Lock write, so the lock covers the whole Row..Row2 by Col..Col2
  // block and later Row/Col writes address single cells again.
  Put(grid::kBlockMode, true);
  Put(grid::kLock, value);
  Put(grid::kBlockMode, false);
}

// The arguments come in the order row, col, row2, col2, but the grid receives the columns first.
Variant QorSp::SpBlock(DispatchArgs& a) {
  Put(grid::kBlockMode, true);
  Put(grid::kCol, a.I4(1));
  Put(grid::kCol2, a.I4(3));
  Put(grid::kRow, a.I4(0));
  Put(grid::kRow2, a.I4(2));
  Put(grid::kSelectBlockOption, int16_t{12});
  Put(grid::kSelectBlock, true);
  Put(grid::kBlockMode, false);
  return {};
}

Variant QorSp::SpGoCell(DispatchArgs& a) {
  Put(grid::kCol, a.I4(1));
  Put(grid::kRow, a.I4(0));
  // The grid gets focus before the activate action.
  CallMember(Grid(), grid::kSetFocus);
  Action(grid::kActionActivateCell);
  return {};
}

void QorSp::PutCol(DispatchArgs&, const Variant& value) {
  Put(grid::kCol, value);
}

void QorSp::PutRow(DispatchArgs&, const Variant& value) {
  Put(grid::kRow, value);
}

Variant QorSp::SetFocus(DispatchArgs&) {
  CallMember(Grid(), grid::kSetFocus);
  return {};
}

void QorSp::PutEnabled(DispatchArgs&, const Variant& value) {
  Put(grid::kEnabled, value);
}

void QorSp::PutSelectMode(DispatchArgs&, const Variant& value) {
  Put(grid::kOperationMode, value);
}

Variant QorSp::SpLineAdd(DispatchArgs& a) {
  const int32_t row = a.I4(0), col = a.I4(1);
  const bool colFlag = a.Bool(2);
  // When both are zero, a column (flag true) or a row is appended at the end. Otherwise a row is
  // inserted at row and/or a column at col, each after its count has grown, and both can happen in
  // one call.
  if (row == 0 && col == 0) {
    if (colFlag)
      Put(grid::kMaxCols, MaxColsOf() + 1);
    else
      Put(grid::kMaxRows, MaxRowsOf() + 1);
    return {};
  }
  if (row >= 1) {
    Put(grid::kMaxRows, MaxRowsOf() + 1);
    Put(grid::kRow, row);
    Action(grid::kActionInsertRow);
  }
  if (col > 0) {
    Put(grid::kMaxCols, MaxColsOf() + 1);
    Put(grid::kCol, col);
    Action(grid::kActionInsertCol);
  }
  return {};
}

Variant QorSp::SpSort(DispatchArgs& a) {
  Put(grid::kSortBy, int32_t{0});
  Put(grid::kSortPrepare, true);
  Put(grid::kSortKey, a.I4(0), {int32_t{1}});
  Put(grid::kSortKeyOrder, int32_t{a.Bool(1) ? 0 : 1}, {int32_t{1}});  // True (-1) + 1 and False + 1
  // The sort covers the rows from the third argument (or row 1) through MaxRows and all columns,
  // keyed on the first argument's column.
  Put(grid::kRow, a.I4(2) != 0 ? a.I4(2) : int32_t{1});
  Put(grid::kRow2, MaxRowsOf());
  Put(grid::kCol, int32_t{1});
  Put(grid::kCol2, MaxColsOf());
  Action(grid::kActionSort);
  CallMember(Grid(), grid::kRefresh);
  return {};
}

void QorSp::PutBlockColor(DispatchArgs&, const Variant& value) {
  Put(grid::kSelBackColor, value);
}

void QorSp::PutCellColor(DispatchArgs& a, const Variant& value) {
  Variant colText = a[1];
  std::vector<Variant> args{Variant::Ref(&colText), int32_t{xNum}};
  // The column index is parsed by Chg with xNum, so it may arrive as text. Zero colors the whole
  // row a.I4(0) and then restores the active column. Any other value colors that whole column and
  // restores the active row; in that case the row index is not used.
  const int32_t col = ToLong(CallQorFun(kFunChg, args));
  if (col == 0) {
    const Variant active = Get(grid::kActiveCol);
    Put(grid::kRow, a.I4(0));
    const int32_t cols = MaxColsOf();
    for (int32_t c = 1; c <= cols; ++c) {
      Put(grid::kCol, c);
      Put(grid::kBackColor, value);
      Put(grid::kColorChanged, int32_t{1});
    }
    Put(grid::kCol, active);
  } else {
    const Variant active = Get(grid::kActiveRow);
    Put(grid::kCol, col);
    const int32_t rows = MaxRowsOf();
    for (int32_t r = 1; r <= rows; ++r) {
      Put(grid::kRow, r);
      Put(grid::kBackColor, value);
      Put(grid::kColorChanged, int32_t{1});
    }
    Put(grid::kRow, active);
  }
}

Variant QorSp::SpDateDisposalGet(DispatchArgs& a) {
  const std::u16string text = plat::TrimBlanks16(a.BStr(0));
  // Only an 8-character trimmed text is rearranged; any other text comes back unchanged and
  // untrimmed.
  if (text.size() != 8)
    return a.BStr(0);
  // This moves the last four characters to the front, so "ABCDEFGH" becomes "EFGHABCD".
  return text.substr(4) + text.substr(0, 2) + text.substr(2, 2);  // month, day, year -> year, month, day
}

Variant QorSp::SpDateDisposalLet(DispatchArgs& a) {
  const std::u16string text = plat::TrimBlanks16(a.BStr(0));
  if (text.size() != 8)
    return a.BStr(0);
  // This is the same move of the last four characters to the front, so "ABCDEFGH" also becomes
  // "EFGHABCD", and the two members undo each other.
  return text.substr(4, 2) + text.substr(6) + text.substr(0, 4);  // year, month, day -> month, day, year
}

Variant QorSp::Nothing(DispatchArgs&) {
  return {};
}

void QorSp::PutRowHeight(DispatchArgs& a, const Variant& value) {
  Put(grid::kRowHeight, value, {a.I4(0)});
}

void QorSp::PutColWidth(DispatchArgs& a, const Variant& value) {
  Put(grid::kColWidth, value, {a.I4(0)});
}

void QorSp::PutCellType(DispatchArgs& a, const Variant& value) {
  Put(grid::kCol, a.I4(1));
  Put(grid::kRow, a.I4(0));
  Put(grid::kCellType, value);
}

Variant QorSp::FindDuplicate(DispatchArgs& a) {
  const std::u16string wanted = plat::TrimBlanks16(a.BStr(1));
  // QOR_COL fixes the row and scans columns 1 through MaxCols. Any other mode fixes the column and
  // scans rows. The answer is the first 1-based position whose trimmed Text equals the trimmed
  // search text, or 0 if none does.
  const bool alongRow = a.I4(2) == QOR_COL;
  Put(alongRow ? grid::kRow : grid::kCol, a.I4(0));
  const int32_t count = alongRow ? MaxColsOf() : MaxRowsOf();
  for (int32_t k = 1; k <= count; ++k) {
    Put(alongRow ? grid::kCol : grid::kRow, k);
    if (Trimmed(Get(grid::kText)) == wanted)
      return k;
  }
  return int32_t{0};
}

Variant QorSp::XxClick(DispatchArgs& a) {
  // The event receives the second argument first and the first argument second. They are passed by
  // reference as locals, so what a sink writes to them does not reach the caller.
  Variant row = a.I4(1);
  Variant col = a.I4(0);
  std::vector<Variant> args{Variant::Ref(&row), Variant::Ref(&col)};
  m_events.Raise(kRowChangeId, args);
  return {};
}

}  // namespace olvix
