#pragma once
// Runs the statements of a table definition (core/records/DurTableDef.h) on a connection: create,
// insert, select and delete, and reads a selected row back. The statement texts are CDurSql's.
#include "core/records/DurTableDef.h"
#include "core/store/CppSQLite3.h"
#include "core/store/DurSql.h"

namespace core {

// Creates the table when sqlite_master does not list it; a table that another connection created
// meanwhile counts as created. False (logged) on a database error.
bool CreateTableIfMissing(CppSQLite3DB& db, const CDurTableDef& def);
// Creates the table when missing, then inserts `row` (a row of `def`; a row of another table raises
// std::invalid_argument). False (logged) on a database error, for example a primary key that is
// already stored.
bool InsertRow(CppSQLite3DB& db, const CDurTableDef& def, const CDurRow& row,
               const UnsentFailure& failure = {});
// Runs the select of the select columns (conditions on the where columns when `useWhere`, values
// from `where`) and hands the cursor to `query`. False without running anything when the table does
// not exist (the query is left as it was), and false, not logged, when the select fails; an error of
// the table-exists test itself is raised to the caller.
bool SelectRows(CppSQLite3DB& db, const CDurTableDef& def, CppSQLite3Query& query, bool useWhere,
                const CDurRow& where);
// Deletes the rows whose where columns equal the values of `where`. False (logged) on a database
// error.
bool DeleteRows(CppSQLite3DB& db, const CDurTableDef& def, const CDurRow& where);

// Copies the current row of a cursor over the select columns of `def` into `row` (NULL as empty).
void ReadSelectedRow(const CDurTableDef& def, const CppSQLite3Query& query, CDurRow& row);

}  // namespace core
