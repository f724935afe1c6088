#pragma once
// QorLv: wraps one list view of a client's form (CurLv) for filling report-style lists row by row
// and reading cells back. itemX is the row last added through column 1; the other columns of
// iTem fill it. Every member works on the list view by its dispatch ids (ListContract.h).
#include <string>

#include "automation/AutomationObject.h"
#include "automation/DispatchMap.h"

namespace olvix {

using automation::DispatchArgs;
using automation::Variant;

class QorLv : public automation::AutomationObject {
 public:
  std::u16string ClassName() const override { return u"QorLv"; }
  static const automation::DispatchMap& Map();

 protected:
  const automation::DispatchMap& GetDispatchMap() const override { return Map(); }

 private:
  // The list view's ListItems; run-time error 91 while no list view is assigned.
  automation::ObjectRef Items();

  Variant GetCurLv(DispatchArgs& a);
  void PutCurLv(DispatchArgs& a, const Variant& value);
  Variant GetItemX(DispatchArgs& a);
  void PutItemX(DispatchArgs& a, const Variant& value);
  Variant ItemSet(DispatchArgs& a);
  Variant GetITem(DispatchArgs& a);
  void PutITem(DispatchArgs& a, const Variant& value);
  Variant Count(DispatchArgs& a);
  Variant Clear(DispatchArgs& a);
  Variant CRow(DispatchArgs& a);

  automation::ObjectRef m_list;
  automation::ObjectRef m_itemX;
};

}  // namespace olvix
