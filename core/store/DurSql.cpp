/*
 * Builds SQL text piece by piece in m_text and collects each bound value in m_params in
 * placeholder order. Every Build method starts with Begin, which clears both, so one CDurSql can
 * build several statements one after another. m_first and Separate put separators between list
 * items: each list resets m_first so its first item gets no separator. The caller hands Text() and
 * Params() together to the connection.
 */
#include "core/store/DurSql.h"

namespace core {

namespace {
// The DUR_PRSC header column whose value BuildInsert replaces with the unsent-failure mark.
constexpr const char* kAdmNmColumn = "CPMD_ADM_NM";
}

void CDurSql::Begin(std::string_view verb) {
  m_text.assign(verb);
  m_params.clear();
  m_first = true;
}

void CDurSql::Append(std::string_view piece) {
  m_text += piece;
}

void CDurSql::Separate(std::string_view separator) {
  // The first call of a list only clears the flag, so "a", ", b", ", c" join as "a, b, c".
  if (!m_first)
    m_text += separator;
  m_first = false;
}

void CDurSql::BuildCreate(const CDurTableDef& def) {
  Begin("CREATE ");
  if (!def.name.empty()) {
    Append("TABLE ");
    m_first = true;
    Append(def.name);
    Append(" ");
  }
  Append("( ");
  for (const CIoItem& column : def.columns) {
    Separate(",");
    Append(column.Name());
    Append(" ");
    Append(column.Type());
  }
  if (def.addInsertTime) {
    Separate(",");
    Append(CDurTableDef::kInsertTimeColumn);
    Append(" DATE");
  }
  if (!def.keyColumns.empty()) {
    Append(",Primary Key");
    // The column list has cleared m_first, so it is set again to keep the first key name free of a
    // leading separator, giving "Primary Key(k1, k2)".
    m_first = true;
    Append("(");
    for (int key : def.keyColumns) {
      Separate(", ");
      // The key indexes point into `columns`; an index past the end raises std::out_of_range from
      // at().
      Append(def.columns.at(static_cast<size_t>(key)).Name());
    }
    Append(")");
  }
  Append(" );");
}

void CDurSql::BuildInsert(const CDurTableDef& def, const CDurRow& row, const UnsentFailure& failure) {
  Begin("INSERT ");
  Append("INTO ");
  m_first = true;
  Append(def.name);
  Append(" ");
  Append("VALUES ");
  m_first = true;
  Append("(");
  for (size_t i = 0; i < def.columns.size(); ++i) {
    // Columns are matched by name, so the row's own value in this column is never bound.
    if (def.columns[i].Name() == kAdmNmColumn) {
      // A stored header carries the failure that made it unsent and when it was stored, never a
      // dispensing institution's name.
      Separate(",");
      Append("? || strftime('%Y%m%d%H%M%S',datetime('now','localtime'))");
      // The bound text is 0x02 0x02, then the failure code and time; SQL appends the insert's
      // local time as 14 digits, so the parameters still follow placeholder order.
      m_params.push_back("\x02\x02" + failure.code + failure.time);
      continue;
    }
    Separate(",");
    Append("?");
    // The parameter comes from the row column with the same index, so the row must hold one value
    // per column in table order.
    m_params.push_back(row[static_cast<int>(i)]);
  }
  if (def.addInsertTime) {
    Separate(",");
    // The insert time is built in SQL and adds no parameter, matching the extra CRE_YMD_HMS column
    // that BuildCreate declares.
    Append("datetime('now','localtime')");
  }
  Append(");");
}

void CDurSql::AppendCondition(const CIoItem& item, const std::string& value) {
  Separate(" AND ");
  Append(item.Name());
  Append(" = ?");
  m_params.push_back(value);
}

void CDurSql::AppendFromWhere(const CDurTableDef& def, const std::vector<int>* where, const CDurRow& values) {
  Append("FROM ");
  // The select list has cleared m_first; it is set again for the table name and then for the
  // conditions, so the first condition gets no " AND ".
  m_first = true;
  Append(def.name);
  Append(" ");
  if (where != nullptr && !where->empty()) {
    Append("WHERE ");
    m_first = true;
    for (int column : *where)
      AppendCondition(def.columns.at(static_cast<size_t>(column)), values[column]);
    Append(" ");
  }
}

void CDurSql::BuildSelect(const std::vector<int>& select, const CDurTableDef& def,
                          const std::vector<int>* where, const std::vector<std::string>* orderBy,
                          bool descending, const CDurRow& values) {
  Begin("SELECT ");
  for (int column : select) {
    Separate(", ");
    Append(def.columns.at(static_cast<size_t>(column)).Name());
  }
  Append(" ");
  AppendFromWhere(def, where, values);
  // A trace of the result: "SELECT a, b FROM T WHERE a = ? ORDER BY x DESC;", or "ORDER BY x ;"
  // without descending.
  if (orderBy != nullptr && !orderBy->empty()) {
    Append("ORDER BY ");
    m_first = true;
    for (const std::string& name : *orderBy) {
      Separate(", ");
      Append(name);
    }
    Append(" ");
    if (descending)
      Append("DESC");
  }
  Append(";");
}

void CDurSql::BuildDelete(const CDurTableDef& def, const std::vector<int>* where, const CDurRow& values) {
  Begin("DELETE ");
  AppendFromWhere(def, where, values);
  Append(";");
}

void CDurSql::BuildCount(const CDurTableDef& def) {
  Begin("SELECT ");
  // Begin has cleared the parameters, so the count runs with none.
  Append("COUNT(0) AS CNT ");
  Append("FROM ");
  m_first = true;
  Append(def.name);
  Append(";");
}

}  // namespace core
