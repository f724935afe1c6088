/*
 * Looks up a table definition's columns by name and keeps one row's values, one string per column
 * of its definition, reachable by index or by name; either way a column the table lacks raises
 * std::out_of_range naming the table.
 */
#include "core/records/DurTableDef.h"

namespace core {

// Linear scan in table order with an exact byte comparison, so case matters and the first column
// of a name wins.
int CDurTableDef::ColumnIndex(std::string_view column) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].Name() == column)
      return static_cast<int>(i);
  }
  return -1;
}

// ---- CDurRow ------------------------------------------------------------------------------------

CDurRow::CDurRow(const CDurTableDef& def) : m_def(&def), m_values(def.columns.size()) {}

std::string& CDurRow::operator[](int column) {
  if (column < 0 || static_cast<size_t>(column) >= m_values.size()) {
    throw std::out_of_range("no such column in " + m_def->name);
  }
  return m_values[static_cast<size_t>(column)];
}

const std::string& CDurRow::operator[](int column) const {
  // Reuses the checked non-const lookup; that lookup changes nothing, so casting away const here
  // is harmless.
  return const_cast<CDurRow&>(*this)[column];
}

std::string& CDurRow::Value(std::string_view column) {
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
