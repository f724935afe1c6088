#pragma once
// The generic table layer of DUR_PRSC, DUR_MEDI, DUR_RESULT and DUR_EXP_MDS. A definition lists a
// table's columns for creating, inserting, selecting, deleting and ordering; a row (CDurRow) holds the
// values of one row of one table for one operation. Values are narrow wire text (CP949 bytes) and are
// stored and read back as those bytes.
//
// Records copy their members into a row and back (StoreToTable / LoadFromTable); the caller then runs
// the statement of that row. A row is a local of the operation, so two threads never share values.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/IoItem.h"
#include "core/store/CppSQLite3.h"

namespace core {

class CDurRow;

// What the DUR_PRSC insert writes into CPMD_ADM_NM in place of the row's value: 0x02 0x02, the code of
// the failure that entered unsent mode ("%5.5d"), its local time ("%Y%m%d%H%M%S") and the insert time.
struct UnsentFailure {
  std::string code;
  std::string time;
};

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

  // Creates the table when sqlite_master does not list it; a table that another connection created
  // meanwhile counts as created. False (logged) on a database error.
  bool CreateIfMissing(CppSQLite3DB& db) const;
  // Creates the table when missing, then inserts `row`. False (logged) on a database error, for example
  // a primary key that is already stored.
  bool Insert(CppSQLite3DB& db, const CDurRow& row, const UnsentFailure& failure = {}) const;
  // Runs the select of the select columns (conditions on the where columns when `useWhere`, values
  // from `where`) and hands the cursor to `query`. False without running anything when the table does
  // not exist (the query is left as it was), and false, not logged, when the select fails; an error of
  // the table-exists test itself is raised to the caller.
  bool Select(CppSQLite3DB& db, CppSQLite3Query& query, bool useWhere, const CDurRow& where) const;
  // Deletes the rows whose where columns equal the values of `where`. False (logged) on a database
  // error.
  bool Delete(CppSQLite3DB& db, const CDurRow& where) const;

  // Copies the current row of a cursor over the select columns into `row` (NULL as empty).
  void ReadSelected(const CppSQLite3Query& query, CDurRow& row) const;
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
