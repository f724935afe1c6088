/*
 * Runs the generic table operations on a connection: each builds its statement with a fresh
 * CDurSql and passes its text and parameters together. Insert first runs CreateIfMissing. Database
 * errors become a false result, and every operation except Select also logs them. CDurRow holds
 * one string per definition column and checks each index or name it is given.
 */
#include "core/store/DurTableDef.h"

#include "core/store/DurDb.h"
#include "core/store/DurSql.h"

namespace core {

// A linear search; if two columns share a name, the first one wins.
int CDurTableDef::ColumnIndex(std::string_view column) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].Name() == column)
      return static_cast<int>(i);
  }
  return -1;
}

bool CDurTableDef::CreateIfMissing(CppSQLite3DB& db) const {
  try {
    // Checked first, so an existing table costs no CREATE statement.
    if (db.tableExists(name))
      return true;
    CDurSql sql;
    sql.BuildCreate(*this);
    db.execDML(sql.Text(), sql.Params());
    return true;
  } catch (const CppSQLite3Exception& e) {
    // Another process may have created the table between the look and the create: that is success.
    try {
      // The recheck's own error is ignored and the original error is logged.
      if (db.tableExists(name))
        return true;
    } catch (const CppSQLite3Exception&) {
    }
    LogDbException(e);
    return false;
  }
}

bool CDurTableDef::Insert(CppSQLite3DB& db, const CDurRow& row, const UnsentFailure& failure) const {
  // The definition must be this object or one with the same name; only a row whose definition
  // differs in both ways is refused.
  if (&row.Def() != this && row.Def().name != name)
    throw std::invalid_argument("row of another table");
  // CreateIfMissing has already logged its failure, so none is logged here.
  if (!CreateIfMissing(db))
    return false;
  try {
    CDurSql sql;
    sql.BuildInsert(*this, row, failure);
    db.execDML(sql.Text(), sql.Params());
    return true;
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return false;
  }
}

bool CDurTableDef::Select(CppSQLite3DB& db, CppSQLite3Query& query, bool useWhere,
                          const CDurRow& where) const {
  // Outside the try: an error from this check reaches the caller rather than becoming false.
  if (!db.tableExists(name))
    return false;
  try {
    CDurSql sql;
    sql.BuildSelect(selectColumns, *this, useWhere ? &whereColumns : nullptr, &orderColumns, orderDescending,
                    where);
    // Move assignment hands the statement to `query` and finalises the statement it held before.
    query = db.execQuery(sql.Text(), sql.Params());
    return true;
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

bool CDurTableDef::Delete(CppSQLite3DB& db, const CDurRow& where) const {
  try {
    CDurSql sql;
    // With no where columns, no WHERE part is built, so the statement deletes every row of the
    // table.
    sql.BuildDelete(*this, &whereColumns, where);
    db.execDML(sql.Text(), sql.Params());
    return true;
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return false;
  }
}

void CDurTableDef::ReadSelected(const CppSQLite3Query& query, CDurRow& row) const {
  for (size_t i = 0; i < selectColumns.size(); ++i) {
    // Cursor column i is selectColumns[i], because BuildSelect lists them in that order; NULL
    // reads as the empty default.
    row[selectColumns[i]] = query.getStringField(static_cast<int>(i));
  }
}

// ---- CDurRow ------------------------------------------------------------------------------------

CDurRow::CDurRow(const CDurTableDef& def) : m_def(&def), m_values(def.columns.size()) {}

std::string& CDurRow::operator[](int column) {
  // Negative or too-large indexes raise std::out_of_range naming the table, rather than reading
  // past the vector.
  if (column < 0 || static_cast<size_t>(column) >= m_values.size()) {
    throw std::out_of_range("no such column in " + m_def->name);
  }
  return m_values[static_cast<size_t>(column)];
}

const std::string& CDurRow::operator[](int column) const {
  // The non-const overload changes nothing, so the cast only reuses its range check.
  return const_cast<CDurRow&>(*this)[column];
}

std::string& CDurRow::Value(std::string_view column) {
  // Looked up by name with ColumnIndex, so a missing column throws instead of returning -1.
  const int index = m_def->ColumnIndex(column);
  if (index < 0)
    throw std::out_of_range("no column " + std::string(column) + " in " + m_def->name);
  return m_values[static_cast<size_t>(index)];
}

const std::string& CDurRow::Value(std::string_view column) const {
  return const_cast<CDurRow&>(*this).Value(column);
}

void CDurRow::Clear() {
  for (auto& value : m_values)
    value.clear();
}

}  // namespace core
