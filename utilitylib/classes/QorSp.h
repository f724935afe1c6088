#pragma once
// QorSp: wraps one spreadsheet grid of a client's form (curSP) with short members for the chores of
// a data-entry screen. Every member works on the grid through automation calls by the grid's
// dispatch ids (GridContract.h); the class keeps no state but the grid and its event sinks.
#include <string>
#include <vector>

#include "automation/AutomationObject.h"
#include "automation/DispatchMap.h"
#include "automation/EventSinks.h"

namespace olvix {

using automation::DispatchArgs;
using automation::Variant;

// RowChange(Row, Col) of the event interface __QorSp.
inline constexpr automation::DispId kRowChangeId = 1;

// Dispatch ids of _QorSp, in the interface's order.
enum QorSpId : automation::DispId {
  kSpCurSP = 1,
  kSpCell,
  kSpRowSum,
  kSpColSum,
  kSpGetTable,
  kSpLetTable,
  kSpDelRow,
  kSpDelCol,
  kSpInsRow,
  kSpInsCol,
  kSpMaxRows,
  kSpCRow,
  kSpCCol,
  kSpLock,
  kSpBlock,
  kSpGoCell,
  kSpCol,
  kSpRow,
  kSpSetFocus,
  kSpEnabled,
  kSpSelectMode,
  kSpLineAdd,
  kSpSort,
  kSpBlockColor,
  kSpCellColor,
  kSpDateDisposalGet,
  kSpDateDisposalLet,
  kSpImeModeHangle,
  kSpRowHeight,
  kSpColWidth,
  kSpCellType,
  kSpFindDuplicate,
  kSpXxClick,
};

class QorSp : public automation::AutomationObject {
 public:
  std::u16string ClassName() const override { return u"QorSp"; }
  static const automation::DispatchMap& Map();

  automation::HRESULT Advise(const automation::ObjectRef& sink, uint32_t& cookie) override;
  automation::HRESULT Unadvise(uint32_t cookie) override;

 protected:
  const automation::DispatchMap& GetDispatchMap() const override { return Map(); }

 private:
  // The wrapped grid; run-time error 91 while none is assigned.
  automation::AutomationObject& Grid();

  Variant Get(automation::DispId id, std::vector<Variant> indexes = {});
  void Put(automation::DispId id, const Variant& value, std::vector<Variant> indexes = {});
  void Action(int32_t action);
  int32_t MaxRowsOf();
  int32_t MaxColsOf();
  // A cell's text through QorFun::Chg with xNum, added to a currency total.
  void AddCellTo(automation::Currency& total);

  Variant GetCurSP(DispatchArgs& a);
  void PutCurSP(DispatchArgs& a, const Variant& value);
  Variant GetCell(DispatchArgs& a);
  void PutCell(DispatchArgs& a, const Variant& value);
  Variant SpRowSum(DispatchArgs& a);
  Variant SpColSum(DispatchArgs& a);
  Variant SpGetTable(DispatchArgs& a);
  void SpLetTable(DispatchArgs& a, const Variant& value);
  Variant SpDelRow(DispatchArgs& a);
  Variant SpDelCol(DispatchArgs& a);
  Variant SpInsRow(DispatchArgs& a);
  Variant SpInsCol(DispatchArgs& a);
  Variant GetMaxRows(DispatchArgs& a);
  void PutMaxRows(DispatchArgs& a, const Variant& value);
  Variant GetCRow(DispatchArgs& a);
  Variant GetCCol(DispatchArgs& a);
  void PutSpLock(DispatchArgs& a, const Variant& value);
  Variant SpBlock(DispatchArgs& a);
  Variant SpGoCell(DispatchArgs& a);
  void PutCol(DispatchArgs& a, const Variant& value);
  void PutRow(DispatchArgs& a, const Variant& value);
  Variant SetFocus(DispatchArgs& a);
  void PutEnabled(DispatchArgs& a, const Variant& value);
  void PutSelectMode(DispatchArgs& a, const Variant& value);
  Variant SpLineAdd(DispatchArgs& a);
  Variant SpSort(DispatchArgs& a);
  void PutBlockColor(DispatchArgs& a, const Variant& value);
  void PutCellColor(DispatchArgs& a, const Variant& value);
  Variant SpDateDisposalGet(DispatchArgs& a);
  Variant SpDateDisposalLet(DispatchArgs& a);
  Variant Nothing(DispatchArgs& a);
  void PutRowHeight(DispatchArgs& a, const Variant& value);
  void PutColWidth(DispatchArgs& a, const Variant& value);
  void PutCellType(DispatchArgs& a, const Variant& value);
  Variant FindDuplicate(DispatchArgs& a);
  Variant XxClick(DispatchArgs& a);

  automation::ObjectRef m_grid;
  automation::EventSinks m_events;
};

}  // namespace olvix
