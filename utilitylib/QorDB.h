#pragma once
// QorDB: the database connection helper (its members come with the data-access backends).
#include <string>

#include "automation/AutomationObject.h"
#include "automation/DispatchMap.h"

namespace olvix {

class QorDB : public automation::AutomationObject {
 public:
  std::u16string ClassName() const override { return u"QorDB"; }
  static const automation::DispatchMap& Map();

 protected:
  const automation::DispatchMap& GetDispatchMap() const override { return Map(); }
};

}  // namespace olvix
