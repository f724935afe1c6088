/*
 * Connects QorSp's dispatch members to a grid object held in grid_. curSP reads or replaces that
 * grid, MaxRows is passed on to the grid's own member, and xx_Click raises the row-change event to
 * the sinks registered through Advise. The map is built once, on first use, and shared by all
 * instances.
 */
#include "utilitylib/QorSp.h"

#include "automation/RuntimeError.h"
#include "utilitylib/DispatchCalls.h"
#include "utilitylib/GridContract.h"
#include "utilitylib/OlvixMembers.h"

namespace olvix {
namespace {

constexpr VarType I4 = VarType::I4;

}  // namespace

const automation::DispatchMap& QorSp::Map() {
  static const automation::DispatchMap map = [] {
    automation::DispatchMap m;
    m.Add(PropertyEntry<QorSp>(kSpCurSP, u"curSP", VarType::Dispatch, {}, 0, &QorSp::GetCurSP,
                               &QorSp::PutCurSP));
    m.Add(PropertyEntry<QorSp>(kSpMaxRows, u"MaxRows", I4, {}, 0, &QorSp::GetMaxRows, &QorSp::PutMaxRows));
    m.Add(MethodEntry<QorSp>(kSpXxClick, u"xx_Click", {{I4}, {I4}}, VarType::Empty, &QorSp::XxClick));
    return m;
  }();
  return map;
}

automation::HRESULT QorSp::Advise(const automation::ObjectRef& sink, uint32_t& cookie) {
  return events_.Advise(sink, cookie);
}

automation::HRESULT QorSp::Unadvise(uint32_t cookie) {
  return events_.Unadvise(cookie);
}

automation::AutomationObject& QorSp::Grid() {
  // Reading or writing MaxRows before curSP is set raises the object-not-set runtime error instead
  // of using an empty reference.
  if (!grid_)
    automation::RaiseRuntimeError(automation::RuntimeErrorNumber::kObjectNotSet);
  return *grid_;
}

Variant QorSp::GetCurSP(DispatchArgs&) {
  return grid_;
}

void QorSp::PutCurSP(DispatchArgs&, const Variant& value) {
  grid_ = value.Object();
}

Variant QorSp::GetMaxRows(DispatchArgs&) {
  return GetMember(Grid(), grid::kMaxRows);
}

void QorSp::PutMaxRows(DispatchArgs&, const Variant& value) {
  PutMember(Grid(), grid::kMaxRows, value);
}

Variant QorSp::XxClick(DispatchArgs& a) {
  // The row comes from argument index 1 and the column from index 0.
  Variant row = a.I4(1);
  Variant col = a.I4(0);
  // The sinks get references to these locals; nothing they write into them is read back after
  // Raise.
  std::vector<Variant> args{Variant::Ref(&row), Variant::Ref(&col)};
  events_.Raise(kRowChangeId, args);
  return {};
}

}  // namespace olvix
