// The database connection class: connection texts on a recording connection object, and the
// members on real SQLite files the tests make, the ODBC backends' failures included.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Text.h"
#include "tests/support/TempHome.h"
#include "tests/utilitylib/support/Invoker.h"
#include "utilitylib/Connection.h"
#include "utilitylib/ErrorBox.h"
#include "utilitylib/OlvixEnums.h"
#include "utilitylib/OlvixLibrary.h"

namespace tvxtest {
namespace {

using namespace automation;
using namespace olvix;

// Records what DB_Connection sets on it and reports itself open.
class RecordingConnection : public AutomationObject {
 public:
  std::u16string ClassName() const override { return u"RecordingConnection"; }
  std::vector<std::u16string> calls;
  HRESULT Invoke(DispId id, uint16_t flags, std::vector<Variant>& args, Variant& result,
                 ErrorInfo&) override {
    Variant text;
    std::u16string call = plat::Utf8ToUtf16(std::to_string(id));
    for (const Variant& a : args)
      call += u"|" + (Succeeded(a.ChangeType(VarType::BStr, text)) ? text.BStr() : u"?");
    calls.push_back(call);
    result = (flags & kPropertyGet) && id == kCnState ? Variant(int32_t{1}) : Variant();
    return kOk;
  }

 protected:
  const DispatchMap& GetDispatchMap() const override {
    static const DispatchMap none;
    return none;
  }
};

// Answers every query with two fields, so that a copy meets a field count it does not expect.
class TwoFieldSource : public IDataSource {
 public:
  DataTable Query(const std::u16string&) override { return {{{u"a", kAdVarChar}, {u"b", kAdInteger}}, {}}; }
  std::unique_ptr<IPreparedStatement> Prepare(const std::u16string&) override {
    throw DataError("read only");
  }
  std::vector<std::u16string> TableNames() override { return {}; }
};

void Exec(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

std::vector<std::string> Rows(const std::string& path, const char* sql) {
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

class QorDBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(OlvixClasses().Create(kQorDBProgId, db_.object), kOk);
    previousBox_ =
        SetErrorBoxSink([this](const std::u16string& text, const std::u16string& title, bool critical) {
          boxes_.push_back(title + u"|" + text + (critical ? u"|critical" : u""));
        });
    source_ = home_.file("source.db");
    target_ = home_.file("target.db");
    Exec(source_,
         "CREATE TABLE t(a TEXT, b INTEGER, c DATE);"
         "INSERT INTO t VALUES('O''Brien', 1, '2024-03-05'), (NULL, NULL, NULL);"
         "CREATE TABLE other(x INTEGER);");
    Exec(target_, "CREATE TABLE t(a TEXT, b INTEGER, c DATE); CREATE TABLE wide(a TEXT, x INTEGER, y DATE);");
  }
  void TearDown() override { SetErrorBoxSink(previousBox_); }

  // An "Olvix.Connection" opened by DB_Connection on an SQLite file (type 0).
  ObjectRef Open(const std::string& path, bool expected = true) {
    Invoker cn;
    EXPECT_EQ(OlvixClasses().Create(kConnectionProgId, cn.object), kOk);
    db_.Put(u"DB_Type", {DB_MDB_2000});
    db_.Put(u"MDB_Path", {plat::Utf8ToUtf16(path)});
    db_.Put(u"MDB_PassWord", {u"secret"});
    EXPECT_EQ(db_.Call(u"DB_Connection", {Variant(cn.object)}), kOk);
    EXPECT_EQ(db_.result, Variant(expected)) << path;
    return cn.object;
  }

  TempHome home_;
  Invoker db_;
  std::string source_, target_;
  std::vector<std::u16string> boxes_;
  ErrorBoxSink previousBox_;
};

TEST_F(QorDBTest, ConnectionTextsByType) {
  struct Case {
    int32_t type;
    std::vector<std::pair<const char16_t*, const char16_t*>> properties;
    std::u16string text;  // "" when DB_Connection answers False without touching the connection
  };
  const Case cases[] = {
      {DB_MDB_2000,
       {{u"MDB_Path", u"/data/a.mdb"}, {u"MDB_PassWord", u"pw"}},
       u"Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=True;Data Source=/data/a.mdb;jet "
       u"oledb:database "
       u"Password=pw"},
      {DB_MDB_97,
       {{u"MDB_Path", u"/data/b.mdb"}, {u"MDB_PassWord", u""}},
       u"Provider=Microsoft.Jet.OLEDB.3.51;Persist Security Info=True;Data Source=/data/b.mdb;jet "
       u"oledb:database "
       u"Password="},
      {DB_SQL,
       {{u"SQL_ID", u"sa"}, {u"SQL_DbName", u"dur"}, {u"SQL_Server", u"db1,1433"}, {u"SQL_PassWord", u"pw"}},
       u"Provider=SQLOLEDB;Persist Security Info=False;User ID=sa;Initial Catalog=dur;Data Source=db1,1433;"
       u"Password=pw;Network Library=dbmssocn"},
      {DB_SQL,
       {{u"SQL_ID", u"sa"},
        {u"SQL_DbName", u"x;Data Source=evil"},
        {u"SQL_Server", u" db1"},
        {u"SQL_PassWord", u"p\"w"}},
       u"Provider=SQLOLEDB;Persist Security Info=False;User ID=sa;Initial Catalog=\"x;Data Source=evil\";"
       u"Data Source=\" db1\";Password=\"p\"\"w\";Network Library=dbmssocn"},
      {DB_MDF, {}, u""},
      {7, {}, u""},
  };
  for (const Case& c : cases) {
    ObjectRef recording = MakeObject<RecordingConnection>();
    ASSERT_EQ(db_.Put(u"DB_Type", {c.type}), kOk);
    for (const auto& [name, value] : c.properties)
      ASSERT_EQ(db_.Put(name, {value}), kOk);
    ASSERT_EQ(db_.Call(u"DB_Connection", {Variant(recording)}), kOk);
    EXPECT_EQ(db_.result, Variant(!c.text.empty()));
    const auto& calls = static_cast<RecordingConnection&>(*recording).calls;
    if (c.text.empty()) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    EXPECT_EQ(calls, (std::vector<std::u16string>{u"0|" + c.text, u"2|3", u"1|600", u"5||||-1", u"3"}));
  }
}

TEST_F(QorDBTest, SqliteFilesOpenReadWriteWithoutCreatingAndForgetThePassword) {
  Invoker cn;
  cn.object = Open(source_);
  ASSERT_EQ(cn.Get(u"State"), kOk);
  EXPECT_EQ(cn.result, Variant(int32_t{1}));
  ASSERT_EQ(cn.Get(u"ConnectionString"), kOk);
  EXPECT_EQ(cn.result.BStr().find(u"secret"), std::u16string::npos);
  EXPECT_NE(cn.result.BStr().find(u"Data Source="), std::u16string::npos);
  ASSERT_EQ(cn.Call(u"Execute", {u"INSERT INTO other VALUES(7)"}), kOk) << "read-write";
  EXPECT_EQ(Rows(source_, "SELECT x FROM other"), (std::vector<std::string>{"7"}));

  Open(home_.file("missing.db"), false);
  EXPECT_FALSE(std::filesystem::exists(home_.file("missing.db"))) << "never created";
  home_.write("damaged.mdb", std::string("\0\x01\0\0Standard Jet DB\0", 20) + std::string(300, '\x7f'));
  Open(home_.file("damaged.mdb"), false);
  home_.write("plain.txt", "not a database");
  Open(home_.file("plain.txt"), false);

  ASSERT_EQ(db_.Call(u"GetMdecVersion"), kOk);
  EXPECT_EQ(db_.result, Variant(plat::Utf8ToUtf16(sqlite3_libversion())));
  ASSERT_EQ(db_.Call(u"NetDirCon", {u"pw", u"user", u"//server/share"}), kOk);
  EXPECT_EQ(db_.result, Variant(u""));
}

TEST_F(QorDBTest, SqlServerThroughFreeTdsToAClosedPortFails) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  close(fd);  // bound and closed: nothing listens there
  Invoker cn;
  ASSERT_EQ(OlvixClasses().Create(kConnectionProgId, cn.object), kOk);
  db_.Put(u"DB_Type", {DB_SQL});
  db_.Put(u"SQL_Server", {u"127.0.0.1," + plat::Utf8ToUtf16(std::to_string(ntohs(address.sin_port)))});
  db_.Put(u"SQL_DbName", {u"dur"});
  db_.Put(u"SQL_ID", {u"sa"});
  db_.Put(u"SQL_PassWord", {u"pw"});
  ASSERT_EQ(db_.Call(u"DB_Connection", {Variant(cn.object)}), kOk);
  EXPECT_EQ(db_.result, Variant(false));
  ASSERT_EQ(cn.Get(u"State"), kOk);
  EXPECT_EQ(cn.result, Variant(int32_t{0}));
}

TEST_F(QorDBTest, FieldAndTableNames) {
  const ObjectRef cn = Open(source_);
  struct Case {
    const char16_t* table;
    std::u16string names;
    int32_t count;
  };
  const Case cases[] = {
      {u"t", u"a,b,c", 3},
      {u" main.t ", u"a,b,c", 3},
      {u"\"other\"", u"x", 1},
      {u"missing", u"ERR", 9},
      {u"t where 1=0; drop table t", u"ERR", 9},
      {u"t.", u"ERR", 9},
  };
  for (const Case& c : cases) {
    Variant count = int32_t{9};
    ASSERT_EQ(db_.Call(u"FunDB_FieldName", {Variant(cn), c.table, Variant::Ref(&count)}), kOk);
    EXPECT_EQ(db_.result, Variant(c.names)) << plat::Utf16ToUtf8(c.table);
    EXPECT_EQ(count, Variant(c.count));
  }
  EXPECT_EQ(Rows(source_, "SELECT count(*) FROM t"), (std::vector<std::string>{"2"}));
  Variant count = int32_t{5};
  ASSERT_EQ(db_.Call(u"FunDB_TableName", {Variant(cn), Variant::Ref(&count)}), kOk);
  EXPECT_EQ(db_.result, Variant(u"other\r\nt"));
  EXPECT_EQ(count, Variant(int32_t{7})) << "added to what the caller had";
  EXPECT_EQ(db_.Call(u"FunDB_TableName", {Variant(MakeObject<RecordingConnection>())}), kException);
}

TEST_F(QorDBTest, CopyingATableKeepsApostrophesAndReportsItsErrorsInBoxes) {
  const ObjectRef from = Open(source_);
  const ObjectRef to = Open(target_);
  ASSERT_EQ(db_.Call(u"ActionTableToTableRecordIns", {Variant(from), Variant(to), u"t"}), kOk);
  EXPECT_EQ(db_.result, Variant(true));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Rows(target_, "SELECT a, b, c, typeof(c) FROM t ORDER BY rowid"),
            (std::vector<std::string>{"O'Brien|1|2024-03-05|text", "|0|NULL|null"}));

  Exec(source_, "CREATE TABLE wide(a TEXT, b INTEGER, c DATE); INSERT INTO wide VALUES('x', 1, NULL);");
  ASSERT_EQ(db_.Call(u"ActionTableToTableRecordIns", {Variant(from), Variant(to), u"wide"}), kOk);
  EXPECT_EQ(db_.result, Variant(false));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], u"오류!|[-2147467259] no such column: b") << plat::Utf16ToUtf8(boxes_[0]);

  Invoker twoFields;
  ASSERT_EQ(OlvixClasses().Create(kConnectionProgId, twoFields.object), kOk);
  static_cast<Connection&>(*twoFields.object).OpenWith(std::make_unique<TwoFieldSource>());
  ASSERT_EQ(db_.Call(u"ActionTableToTableRecordIns", {Variant(from), Variant(twoFields.object), u"t"}), kOk);
  EXPECT_EQ(db_.result, Variant(false));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1], u"필드 수 오류!|양 테이블의 필드 수가 일치하지 않습니다!|critical");
}

}  // namespace
}  // namespace tvxtest
