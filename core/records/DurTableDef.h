#pragma once
// The generic table layer of DUR_PRSC, DUR_MEDI, DUR_RESULT and DUR_EXP_MDS. A definition lists a
// table's columns for creating, inserting, selecting, deleting and ordering; a row (CDurRow) holds the
// values of one row of one table for one operation. Values are narrow wire text (CP949 bytes) and are
// stored and read back as those bytes.
//
// Records copy their members into a row and back (StoreToTable / LoadFromTable); the caller then runs
// the statement of that row (core/store/TableStatements.h). A row is a local of the operation, so two
// threads never share values.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/IoItem.h"

namespace core {

class CDurTableDef {
 public:
  // Name of the insert-time column that a definition with `addInsertTime` has after its columns.
  static constexpr const char* kInsertTimeColumn = "CRE_YMD_HMS";

  std::string name;
  std::vector<CIoItem> columns;           // all columns, in table order
  std::vector<int> keyColumns;            // primary key (indexes into `columns`)
  std::vector<int> selectColumns;         // the order in which rows are read back
  std::vector<int> whereColumns;          // conditions of select and delete
  std::vector<std::string> orderColumns;  // ORDER BY names (may name the insert-time column)
  bool orderDescending = false;
  bool addInsertTime = false;

  // Index of a column by name; -1 when the table has no such column.
  int ColumnIndex(std::string_view column) const;
};

// The values of one row of one table, by column index (the column enumerations of DurTables.h) or by
// column name. An index or name the table does not have raises std::out_of_range.
class CDurRow {
 public:
  explicit CDurRow(const CDurTableDef& def);

  const CDurTableDef& Def() const { return *m_def; }
  std::string& operator[](int column);
  const std::string& operator[](int column) const;
  std::string& Value(std::string_view column);
  const std::string& Value(std::string_view column) const;
  // Every value empty again.
  void Clear();

 private:
  const CDurTableDef* m_def;
  std::vector<std::string> m_values;
};

}  // namespace core
