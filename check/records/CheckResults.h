#pragma once
// The findings of one check request (C점검결과모음): packed as the third table of a check, test or
// reason message and read from the reply. The result set that the claim software reads takes them
// and gives them back through check/objects/ResultSetFindings.h.
#include <memory>

#include "check/records/CheckResult.h"
#include "core/records/DurPtrList.h"
#include "core/records/ItemMsg.h"

namespace check {

// Owning list of findings; its own cursor is the collection's walking cursor.
class CVioList : public core::CDurPtrList<C점검결과> {};

class C점검결과모음 {
 public:
  virtual ~C점검결과모음() = default;

  // A new table with one 41-field row per finding, in list order.
  std::unique_ptr<core::CItemMsg> ToItem();
  // Replaces the findings by the rows of a reply table. A table that does not have exactly 41 columns
  // leaves the collection empty. Returns 0 (the caller checks the reply's table count).
  int FromItem(const core::CItemMsg& item);

  CVioList list;
};

}  // namespace check
