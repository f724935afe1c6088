#pragma once
// SQLite files that the database tests make and read back, through SQLite itself rather than the
// library under test.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace tvxtest {

// Runs `sql` on the file (made when missing).
inline void Exec(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The rows `sql` answers, each as its values joined with "|" (NULL for a null).
inline std::vector<std::string> Rows(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  std::vector<std::string> rows;
  sqlite3_exec(
      db, sql,
      [](void* out, int n, char** values, char**) {
        std::string row;
        for (int i = 0; i < n; ++i)
          row += std::string(i ? "|" : "") + (values[i] ? values[i] : "NULL");
        static_cast<std::vector<std::string>*>(out)->push_back(row);
        return 0;
      },
      &rows, nullptr);
  sqlite3_close(db);
  return rows;
}

}  // namespace tvxtest
