#pragma once
// A recordset over a query's result, read whole (static and read-only): Fields(i) with Name, Type
// (ADO numbers) and Value (its default member), EOF, MoveNext, RecordCount and Close.
#include <string>

#include "automation/AutomationObject.h"
#include "automation/DispatchMap.h"
#include "utilitylib/data/DataSource.h"

namespace olvix {

using automation::DispatchArgs;
using automation::Variant;

enum RecordsetId : automation::DispId {
  kRsFields = 0,
  kRsEOF = 1,
  kRsMoveNext = 2,
  kRsClose = 3,
  kRsRecordCount = 4,
};
enum FieldsId : automation::DispId {
  kFieldsItem = 0,
  kFieldsCount = 1,
};
enum FieldId : automation::DispId {
  kFieldValue = 0,
  kFieldName = 1,
  kFieldType = 2,
};

class Recordset : public automation::AutomationObject {
 public:
  explicit Recordset(DataTable table) : m_table(std::move(table)) {}
  std::u16string ClassName() const override { return u"Recordset"; }
  static const automation::DispatchMap& Map();

  const DataTable& table() const { return m_table; }
  bool AtEnd() const { return m_closed || m_row >= m_table.rows.size(); }
  void MoveNext();
  // The value of field `index` in the current row; run-time error 3021's stand-in (no current
  // record) as an automation error.
  const Variant& Value(size_t index) const;

 protected:
  const automation::DispatchMap& GetDispatchMap() const override { return Map(); }

 private:
  Variant Fields(DispatchArgs& a);
  Variant GetEOF(DispatchArgs& a);
  Variant DoMoveNext(DispatchArgs& a);
  Variant Close(DispatchArgs& a);
  Variant RecordCount(DispatchArgs& a);

  DataTable m_table;
  size_t m_row = 0;
  bool m_closed = false;
};

}  // namespace olvix
