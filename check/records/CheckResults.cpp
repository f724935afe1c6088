/*
 * Packs a request's findings as 41-field rows of a message table and rebuilds them from a reply
 * table, one finding per row in order.
 */
#include "check/records/CheckResults.h"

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
  // The list is emptied before the column check, so a mismatched table yields no findings rather
  // than stale ones.
  if (item.GetColumnCount() != C점검결과::kWireFieldCount)
    return 0;
  for (const core::CDataMsg& row : item.Rows().Rows()) {
    auto result = std::make_unique<C점검결과>();
    result->FromRow(row);
    list.AddTail(std::move(result));
  }
  return 0;
}

}  // namespace check
