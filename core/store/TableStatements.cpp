/*
 * Runs the create, insert, select and delete statements that CDurSql builds for a table definition
 * on a CppSQLite3DB, mostly turning the wrapper's exceptions into false. InsertRow creates the
 * table first through CreateTableIfMissing. SelectRows hands its cursor to the caller, and
 * ReadSelectedRow copies the current row into a CDurRow by position, field i going to the i-th
 * select column.
 */
#include "core/store/TableStatements.h"

#include <stdexcept>

#include "core/store/DurDb.h"

namespace core {

bool CreateTableIfMissing(CppSQLite3DB& db, const CDurTableDef& def) {
  try {
    if (db.tableExists(def.name))
      return true;
  } catch (const CppSQLite3Exception& e) {
    // A database that cannot be read (another connection holds it past the wait) is not looked at again.
    LogDbException(e);
    return false;
  }
  try {
    CDurSql sql;
    sql.BuildCreate(def);
    db.execDML(sql.Text(), sql.Params());
    return true;
  } catch (const CppSQLite3Exception& e) {
    // Another process may have created the table between the look and the create: that is success.
    try {
      if (db.tableExists(def.name))
        return true;
    } catch (const CppSQLite3Exception&) {
    }
    LogDbException(e);
    return false;
  }
}

bool InsertRow(CppSQLite3DB& db, const CDurTableDef& def, const CDurRow& row, const UnsentFailure& failure) {
  // A row built on another definition object passes when its table name matches; only a different
  // name is refused.
  if (&row.Def() != &def && row.Def().name != def.name)
    throw std::invalid_argument("row of another table");
  if (!CreateTableIfMissing(db, def))
    return false;
  try {
    CDurSql sql;
    sql.BuildInsert(def, row, failure);
    db.execDML(sql.Text(), sql.Params());
    return true;
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return false;
  }
}

bool SelectRows(CppSQLite3DB& db, const CDurTableDef& def, CppSQLite3Query& query, bool useWhere,
                const CDurRow& where) {
  if (!db.tableExists(def.name))
    return false;
  try {
    CDurSql sql;
    sql.BuildSelect(def.selectColumns, def, useWhere ? &def.whereColumns : nullptr, &def.orderColumns,
                    def.orderDescending, where);
    query = db.execQuery(sql.Text(), sql.Params());
    return true;
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

bool DeleteRows(CppSQLite3DB& db, const CDurTableDef& def, const CDurRow& where) {
  try {
    CDurSql sql;
    sql.BuildDelete(def, &def.whereColumns, where);
    db.execDML(sql.Text(), sql.Params());
    return true;
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return false;
  }
}

void ReadSelectedRow(const CDurTableDef& def, const CppSQLite3Query& query, CDurRow& row) {
  for (size_t i = 0; i < def.selectColumns.size(); ++i) {
    // Field i lines up with selectColumns[i] because SelectRows passes that same list to
    // BuildSelect.
    row[def.selectColumns[i]] = query.getStringField(static_cast<int>(i));
  }
}

}  // namespace core
