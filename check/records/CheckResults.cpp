#include "check/records/CheckResults.h"

#include "check/objects/ResultSet.h"

namespace check {

std::unique_ptr<core::CItemMsg> C점검결과모음::ToItem() {
  auto item = std::make_unique<core::CItemMsg>();
  list.Rewind();
  while (C점검결과* result = list.Next()) {
    core::CStringArrayA row;
    result->ToRow(row);
    item->AddRow(row);
  }
  return item;
}

int C점검결과모음::FromItem(const core::CItemMsg& item) {
  list.RemoveAll();
  if (item.GetColumnCount() != C점검결과::kWireFieldCount)
    return 0;
  for (const core::CDataMsg& row : item.Rows().Rows()) {
    auto result = std::make_unique<C점검결과>();
    result->FromRow(row);
    list.AddTail(std::move(result));
  }
  return 0;
}

int C점검결과모음::FromResultSet(CResultSet& resultSet) {
  list.RemoveAll();
  resultSet.RewindResult();
  while (resultSet.NextResult()) {
    const core::CVioInfo& vio = *resultSet.CurrentResult();
    auto result = std::make_unique<C점검결과>(vio.m_strMdsSnoTp);
    result->FromVioInfo(vio, resultSet.Reasons());
    list.AddTail(std::move(result));
  }
  return 0;
}

int C점검결과모음::ToResultSet(CResultSet& resultSet) {
  resultSet.ClearResult();
  list.Rewind();
  while (const C점검결과* result = list.Next()) {
    auto vio = std::make_unique<core::CVioInfo>();
    result->ToVioInfo(*vio, resultSet.Reasons());
    resultSet.AddResult(std::move(vio));
  }
  return 0;
}

}  // namespace check
