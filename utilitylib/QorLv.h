#pragma once
// QorLv: wraps one list view of a client's form (its members come with the list contract).
#include <string>

#include "automation/AutomationObject.h"
#include "automation/DispatchMap.h"

namespace olvix {

class QorLv : public automation::AutomationObject {
 public:
  std::u16string ClassName() const override { return u"QorLv"; }
  static const automation::DispatchMap& Map();

 protected:
  const automation::DispatchMap& GetDispatchMap() const override { return Map(); }
};

}  // namespace olvix
