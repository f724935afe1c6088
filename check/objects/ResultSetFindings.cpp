/*
 * Moves findings between a check request's collection and the result set in both directions. Each
 * side is walked with its own cursor, and reasons pass by handle through the result set's reason
 * list.
 */
#include "check/objects/ResultSetFindings.h"

#include <memory>
#include <utility>

namespace check {

int FromResultSet(C점검결과모음& findings, CResultSet& resultSet) {
  findings.list.RemoveAll();
  resultSet.RewindResult();
  while (resultSet.NextResult()) {
    const core::CVioInfo& vio = *resultSet.CurrentResult();
    auto result = std::make_unique<C점검결과>(vio.m_strMdsSnoTp);
    result->FromVioInfo(vio, resultSet.Reasons());
    findings.list.AddTail(std::move(result));
  }
  return 0;
}

int ToResultSet(C점검결과모음& findings, CResultSet& resultSet) {
  // Clearing first also empties the reason list, so the reasons that ToVioInfo adds become its
  // only entries.
  resultSet.ClearResult();
  findings.list.Rewind();
  while (const C점검결과* result = findings.list.Next()) {
    auto vio = std::make_unique<core::CVioInfo>();
    result->ToVioInfo(*vio, resultSet.Reasons());
    resultSet.AddResult(std::move(vio));
  }
  return 0;
}

}  // namespace check
