#pragma once
// The database tests' client of libolvix.so: QorDB made by ProgID from the registered library, two
// SQLite files (source.db with a table t of two rows, target.db with an empty t), connections that
// DB_Connection opens, a copy's answer with the "오류!" boxes it showed, and a query's first row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/Text.h"
#include "tests/utilitylib/support/OlvixClient.h"
#include "tests/utilitylib/support/SqliteFiles.h"

namespace tvxtest {

using automation::Variant;
using automation::VarType;

// A value's type and text, for a failure's message.
inline std::string Shown(const Variant& value) {
  Variant text;
  return std::string(automation::VarTypeName(value.type())) + " " +
         (automation::Succeeded(value.ChangeType(VarType::BStr, text)) ? plat::Utf16ToUtf8(text.BStr())
                                                                       : "?");
}

class DbClient : public OlvixClient {
 protected:
  void SetUp() override {
    OlvixClient::SetUp();
    m_db = Create(u"Olvix.QorDB");
    m_source = m_home.file("source.db");
    m_target = m_home.file("target.db");
    Exec(m_source, "CREATE TABLE t(a TEXT, b INTEGER); INSERT INTO t VALUES('x', 1), ('y', 2);");
    Exec(m_target, "CREATE TABLE t(a TEXT, b INTEGER);");
  }

  // A connection that QorDB's DB_Connection opened on the SQLite file `path`.
  Invoker Connect(const std::string& path) {
    Invoker cn = Create(u"Olvix.Connection");
    m_db.Put(u"DB_Type", {int32_t{0}});
    m_db.Put(u"MDB_Path", {plat::Utf8ToUtf16(path)});
    EXPECT_EQ(m_db.Call(u"DB_Connection", {Variant(cn.object)}), automation::kOk);
    EXPECT_EQ(m_db.result, Variant(true)) << path;
    return cn;
  }

  // The first row that `sql` answers on the connection, each field's Value (and its Type into
  // `types` when given).
  static std::vector<Variant> FirstRow(Invoker& cn, const std::u16string& sql,
                                       std::vector<int32_t>* types = nullptr) {
    std::vector<Variant> values;
    EXPECT_EQ(cn.Call(u"Execute", {sql}), automation::kOk) << plat::Utf16ToUtf8(cn.error.description);
    if (cn.result.type() != VarType::Dispatch)
      return values;
    Invoker rows, fields, field;
    rows.object = cn.result.Object();
    EXPECT_EQ(rows.Call(u"Fields"), automation::kOk);
    fields.object = rows.result.Object();
    EXPECT_EQ(fields.Get(u"Count"), automation::kOk);
    const int32_t count = fields.result.I4();
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(rows.Call(u"Fields", {i}), automation::kOk);
      field.object = rows.result.Object();
      EXPECT_EQ(field.Get(u"Value"), automation::kOk);
      values.push_back(field.result);
      if (types) {
        EXPECT_EQ(field.Get(u"Type"), automation::kOk);
        types->push_back(field.result.type() == VarType::I4 ? field.result.I4() : -1);
      }
    }
    return values;
  }

  // ActionTableToTableRecordIns's answer; the "오류!" boxes it showed are added to `boxes`.
  bool Copy(const Invoker& from, const Invoker& to, const std::u16string& table,
            std::vector<std::string>& boxes) {
    CapturedStderr captured(m_home.file("stderr.txt"));
    EXPECT_EQ(m_db.Call(u"ActionTableToTableRecordIns", {Variant(from.object), Variant(to.object), table}),
              automation::kOk);
    for (const std::string& line : captured.Lines()) {
      if (line.rfind("오류!", 0) == 0)
        boxes.push_back(line);
    }
    return m_db.result == Variant(true);
  }

  Invoker m_db;
  std::string m_source, m_target;
};

}  // namespace tvxtest
