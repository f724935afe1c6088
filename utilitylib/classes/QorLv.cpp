/*
 * Implements QorLv by forwarding each dispatch member to the list view held in CurLv and to its
 * ListItems collection, using the member ids from the list contract. CurLv and itemX are plain
 * object references set by assignment and checked only when used. Items() is the common way in, so
 * most members raise error 91 until a list view is assigned. Writing iTem at column 1 adds a row
 * and remembers it as itemX, so the other columns of that row must be written after it. Reading
 * iTem selects the row it reads.
 */
#include "utilitylib/classes/QorLv.h"

#include "automation/RuntimeError.h"
#include "platform/text/Text.h"
#include "utilitylib/basic/VbConversion.h"
#include "utilitylib/dispatch/DispatchCalls.h"
#include "utilitylib/dispatch/OlvixMembers.h"
#include "utilitylib/forms/ListContract.h"

namespace olvix {
namespace {

using automation::ObjectRef;
using automation::RaiseRuntimeError;
using automation::RuntimeErrorNumber;

enum QorLvId : automation::DispId {
  kLvCurLv = 1,
  kLvItemX,
  kLvItemSet,
  kLvITem,
  kLvCount,
  kLvClear,
  kLvCRow,
};

constexpr VarType I4 = VarType::I4;

// An object a member answered; run-time error 91 when it answered Nothing.
ObjectRef ObjectOf(const Variant& value) {
  if (value.type() != VarType::Dispatch || !value.Object())
    RaiseRuntimeError(RuntimeErrorNumber::kObjectNotSet);
  return value.Object();
}

}  // namespace

const automation::DispatchMap& QorLv::Map() {
  static const automation::DispatchMap map = [] {
    automation::DispatchMap m;
    m.Add(PropertyEntry<QorLv>(kLvCurLv, u"CurLv", VarType::Dispatch, {}, 0, &QorLv::GetCurLv,
                               &QorLv::PutCurLv));
    m.Add(PropertyEntry<QorLv>(kLvItemX, u"itemX", VarType::Dispatch, {}, 0, &QorLv::GetItemX,
                               &QorLv::PutItemX));
    m.Add(
        MethodEntry<QorLv>(kLvItemSet, u"itemSet", {{VarType::BStr}}, VarType::Dispatch, &QorLv::ItemSet, 1));
    m.Add(PropertyEntry<QorLv>(kLvITem, u"iTem", VarType::BStr, {{I4}, {I4}}, 0, &QorLv::GetITem,
                               &QorLv::PutITem));
    m.Add(MethodEntry<QorLv>(kLvCount, u"Count", {}, VarType::R8, &QorLv::Count));
    m.Add(MethodEntry<QorLv>(kLvClear, u"Clear", {}, VarType::Empty, &QorLv::Clear));
    m.Add(MethodEntry<QorLv>(kLvCRow, u"cRow", {}, I4, &QorLv::CRow));
    return m;
  }();
  return map;
}

ObjectRef QorLv::Items() {
  if (!m_list)
    RaiseRuntimeError(RuntimeErrorNumber::kObjectNotSet);
  // ObjectOf is applied to the answer as well, so a list view whose ListItems is Nothing also
  // raises error 91.
  return ObjectOf(GetMember(*m_list, list::kListItems));
}

Variant QorLv::GetCurLv(DispatchArgs&) {
  return m_list;
}

void QorLv::PutCurLv(DispatchArgs&, const Variant& value) {
  // Nothing is checked here; an empty reference makes Items() and CRow raise error 91 later.
  m_list = value.Object();
}

Variant QorLv::GetItemX(DispatchArgs&) {
  return m_itemX;
}

void QorLv::PutItemX(DispatchArgs&, const Variant& value) {
  m_itemX = value.Object();
}

Variant QorLv::ItemSet(DispatchArgs& a) {
  const ObjectRef items = Items();
  // A blank or all-whitespace key adds a row with no argument. Otherwise the untrimmed text is
  // passed to Add.
  if (plat::TrimBlanks16(a.BStr(0)).empty())
    return CallMember(*items, list::kAdd);
  return CallMember(*items, list::kAdd, {a.BStr(0)});
}

Variant QorLv::GetITem(DispatchArgs& a) {
  const ObjectRef item = ObjectOf(CallMember(*Items(), list::kItem, {a.I4(0)}));
  // Reading a cell also marks its row as selected, which changes what CRow answers afterwards.
  PutMember(*item, list::kSelected, true);
  if (a.I4(1) == 1)
    return GetMember(*item, list::kText);
  return GetMember(*item, list::kSubItems, {a.I4(1) - 1});
}

void QorLv::PutITem(DispatchArgs& a, const Variant& value) {
  if (a.I4(1) == 1) {
    // Column 1 adds a new row with the value as Add's argument and makes that row itemX. The row
    // index in the first argument is not used when writing.
    m_itemX = ObjectOf(CallMember(*Items(), list::kAdd, {value}));
    return;
  }
  // Columns above 1 are written into itemX, not into the row named by the first index, so they
  // need an earlier column-1 write.
  if (!m_itemX)
    RaiseRuntimeError(RuntimeErrorNumber::kObjectNotSet);
  PutMember(*m_itemX, list::kSubItems, value, {a.I4(1) - 1});
}

Variant QorLv::Count(DispatchArgs&) {
  // The count is converted to a double to match the R8 result declared in the map.
  return ToDouble(GetMember(*Items(), list::kCount));
}

Variant QorLv::Clear(DispatchArgs&) {
  CallMember(*Items(), list::kClear);
  return {};
}

Variant QorLv::CRow(DispatchArgs&) {
  if (!m_list)
    RaiseRuntimeError(RuntimeErrorNumber::kObjectNotSet);
  // Answers the index of the selected row, and raises error 91 through ObjectOf when no row is
  // selected.
  return GetMember(*ObjectOf(GetMember(*m_list, list::kSelectedItem)), list::kIndex);
}

}  // namespace olvix
