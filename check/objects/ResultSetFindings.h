#pragma once
// Between the findings of a check request (C점검결과모음) and the result set the claim software reads
// (CResultSet): the check path hands its findings over, and the reason report takes them back.
#include "check/objects/ResultSet.h"
#include "check/records/CheckResults.h"

namespace check {

// Replaces the findings by those of the result set, in order, with the reasons attached there (for
// the reason report). Walks the result set's own cursor, which leaves it without a current finding.
// Returns 0.
int FromResultSet(C점검결과모음& findings, CResultSet& resultSet);
// Replaces the result set's findings and reasons by the findings (its counters and Medicnt start
// from 0). Walks the findings' own cursor. Returns 0.
int ToResultSet(C점검결과모음& findings, CResultSet& resultSet);

}  // namespace check
