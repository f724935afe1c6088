#pragma once
// What a QTableWidget shows, row by row: each row's cell texts joined by '|', an absent cell empty.
#include <QTableWidget>
#include <string>
#include <vector>

namespace tvxtest {

inline std::vector<std::string> RowsOf(const QTableWidget& table) {
  std::vector<std::string> rows;
  for (int r = 0; r < table.rowCount(); ++r) {
    std::string row;
    for (int c = 0; c < table.columnCount(); ++c) {
      const QTableWidgetItem* item = table.item(r, c);
      row += (c ? "|" : "") + (item ? item->text().toStdString() : std::string());
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace tvxtest
