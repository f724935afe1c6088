#pragma once
// A reference database "m.db" for the local check tests and the benchmark, made from the rules the
// program ships (resources/reference/check-rules.sql: the rule table TBDUD231 with a rule text for
// every exam kind, and the small rule tables they read; their columns are listed there). Rows are
// added with Insert; a kind's rule text can be replaced (column-count variants, broken texts) or
// removed.
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace tvxtest {

class ReferenceDbFixture {
 public:
  // Creates (or empties) the database at `path` with the tables, their indexes and the default rules.
  explicit ReferenceDbFixture(const std::string& path);
  ~ReferenceDbFixture();
  ReferenceDbFixture(const ReferenceDbFixture&) = delete;
  ReferenceDbFixture& operator=(const ReferenceDbFixture&) = delete;

  // The default rule text of an exam kind ("" for a kind without one).
  static std::string DefaultRule(const std::string& kind);

  void SetRule(const std::string& kind, const std::string& dsq);
  void RemoveRule(const std::string& kind);

  // One row: column name and text value pairs (every value binds as text; "\x01NULL" binds NULL).
  void Insert(const std::string& table, const std::vector<std::pair<std::string, std::string>>& values);
  // Runs a statement with text parameters; raises std::runtime_error when it fails.
  void Exec(const std::string& sql, const std::vector<std::string>& params = {});
  void Begin() { Exec("BEGIN"); }
  void Commit() { Exec("COMMIT"); }

  static const std::string kNull;

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace tvxtest
