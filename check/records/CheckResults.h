#pragma once
// The findings of one check request (C점검결과모음): packed as the third table of a check, test or
// reason message, read from the reply, and handed to and taken back from the result set that the
// claim software reads.
#include <memory>

#include "check/records/CheckResult.h"
#include "core/records/DurPtrList.h"
#include "core/records/ItemMsg.h"

namespace check {

class CResultSet;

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

  // Replaces the findings by those of the result set, in order, with the reasons attached there (for
  // the reason report). Walks the result set's own cursor, which leaves it without a current finding.
  // Returns 0.
  int FromResultSet(CResultSet& resultSet);
  // Replaces the result set's findings and reasons by these findings (its counters and Medicnt start
  // from 0). Returns 0.
  int ToResultSet(CResultSet& resultSet);

  CVioList list;
};

}  // namespace check
