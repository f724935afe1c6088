// The database connection class: connection texts on a recording connection object, and the
// members on real SQLite files the tests make, the ODBC backends' failures included.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/text/Text.h"
#include "tests/support/fixtures/AllocationMeter.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/utilitylib/support/Invoker.h"
#include "tests/utilitylib/support/LoopbackListener.h"
#include "tests/utilitylib/support/SqliteFiles.h"
#include "tests/utilitylib/support/TdsLoginRecorder.h"
#include "utilitylib/basic/ErrorBox.h"
#include "utilitylib/classes/OlvixEnums.h"
#include "utilitylib/classes/OlvixLibrary.h"
#include "utilitylib/data/Connection.h"
#include "utilitylib/data/DriverConnectionText.h"
#include "utilitylib/data/OdbcSource.h"
#include "utilitylib/data/Recordset.h"

namespace tvxtest {
namespace {

using namespace automation;
using namespace olvix;

// Records what DB_Connection sets on it and reports itself open.
class RecordingConnection : public AutomationObject {
 public:
  std::u16string ClassName() const override { return u"RecordingConnection"; }
  // One entry per Invoke, in call order: the dispatch id in decimal, then each argument converted
  // to text, each preceded by '|'. An argument that will not convert to text shows as '?'. For
  // example, a call on id 1 with the argument 600 is recorded as "1|600".
  std::vector<std::u16string> calls;
  // Every call is recorded, whatever its flags, and answers kOk. Only a property get of kCnState
  // returns a value, the 32-bit 1, so a caller that checks the state reads this connection as
  // open. Every other call gets an empty Variant.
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
  // Returns one shared empty map, built on first use. The recording works only from the ids that
  // reach Invoke.
  const DispatchMap& GetDispatchMap() const override {
    static const DispatchMap none;
    return none;
  }
};

// Answers every query with two fields, so that a copy meets a field count it does not expect.
class TwoFieldSource : public IDataSource {
 public:
  // Returns the two fields from Columns and no rows, so a copy from this source has nothing to
  // insert. It fails only on the field count.
  DataTable Query(const std::u16string&) override { return {Columns(u""), {}}; }
  std::vector<DataField> Columns(const std::u16string&) override {
    return {{u"a", kAdVarChar}, {u"b", kAdInteger}};
  }
  // The cursor wraps the same zero-row, two-field table, so reading by cursor and by query agree.
  std::unique_ptr<ICursor> OpenCursor(const std::u16string& sql, ValueForm) override {
    return std::make_unique<TableCursor>(Query(sql));
  }
  // Any attempt to write through this source throws DataError.
  std::unique_ptr<IPreparedStatement> Prepare(const std::u16string&, const std::vector<DataField>&) override {
    throw DataError("read only");
  }
  std::vector<std::u16string> TableNames() override { return {}; }
  std::string Identity() const override { return "two fields"; }
};

// Each test gets a fresh QorDB object in m_db, a temporary home holding source.db and target.db,
// and an error-box sink that records boxes instead of showing them. Properties put on m_db stay
// set for the rest of the test, so each helper sets every property its connection type uses.
class QorDBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT here ends the test before any case runs if the QorDB class cannot be created.
    ASSERT_EQ(OlvixClasses().Create(kQorDBProgId, m_db.object), kOk);
    // SetErrorBoxSink hands back the sink it replaces, which TearDown puts back. Each box is
    // stored as "title|text", with "|critical" appended for a critical box, e.g.
    // "T|message|critical".
    m_previousBox =
        SetErrorBoxSink([this](const std::u16string& text, const std::u16string& title, bool critical) {
          m_boxes.push_back(title + u"|" + text + (critical ? u"|critical" : u""));
        });
    m_source = m_home.file("source.db");
    m_target = m_home.file("target.db");
    // The source's t has one row with an apostrophe and a date, and one row that is all NULL. The
    // table other starts empty.
    Exec(m_source,
         "CREATE TABLE t(a TEXT, b INTEGER, c DATE);"
         "INSERT INTO t VALUES('O''Brien', 1, '2024-03-05'), (NULL, NULL, NULL);"
         "CREATE TABLE other(x INTEGER);");
    // The target's wide names its second column x, not b, so a copy of a source table with a
    // column b into it fails on that column.
    Exec(m_target,
         "CREATE TABLE t(a TEXT, b INTEGER, c DATE); CREATE TABLE wide(a TEXT, x INTEGER, y DATE);");
  }
  void TearDown() override { SetErrorBoxSink(m_previousBox); }

  // An "Olvix.Connection" opened by DB_Connection on an SQLite file (type 0).
  ObjectRef Open(const std::string& path, bool expected = true) {
    // The helper puts three properties on m_db and compares DB_Connection's Boolean answer with
    // expected. It returns the connection object even when the open failed, so callers can probe
    // its state.
    Invoker cn;
    EXPECT_EQ(OlvixClasses().Create(kConnectionProgId, cn.object), kOk);
    m_db.Put(u"DB_Type", {DB_MDB_2000});
    m_db.Put(u"MDB_Path", {plat::Utf8ToUtf16(path)});
    m_db.Put(u"MDB_PassWord", {u"secret"});
    // DB_Connection fills the connection passed as its argument. The call returns kOk even when
    // opening fails; only m_db.result tells success.
    EXPECT_EQ(m_db.Call(u"DB_Connection", {Variant(cn.object)}), kOk);
    EXPECT_EQ(m_db.result, Variant(expected)) << path;
    return cn.object;
  }

  // An "Olvix.Connection" that DB_Connection opens for SQL Server (type 1) on this machine's `port`,
  // with `property` set to `value` after the others; `timeout` its ConnectionTimeout when not 0.
  Invoker SqlServer(int port, const std::u16string& property = u"", const std::u16string& value = u"",
                    int32_t timeout = 0) {
    // The helper only prepares the connection and m_db's properties; the caller runs
    // DB_Connection. A timeout of 0 leaves the connection's default ConnectionTimeout untouched.
    Invoker cn;
    EXPECT_EQ(OlvixClasses().Create(kConnectionProgId, cn.object), kOk);
    if (timeout != 0) {
      EXPECT_EQ(cn.Put(u"ConnectionTimeout", {timeout}), kOk);
    }
    m_db.Put(u"DB_Type", {DB_SQL});
    m_db.Put(u"SQL_Server", {u"127.0.0.1," + plat::Utf8ToUtf16(std::to_string(port))});
    m_db.Put(u"SQL_DbName", {u"dur"});
    m_db.Put(u"SQL_ID", {u"sa"});
    m_db.Put(u"SQL_PassWord", {u"pw"});
    // The extra property is put last so that it overrides whichever of the four above it names.
    if (!property.empty())
      m_db.Put(property, {value});
    return cn;
  }

  // An "Olvix.Connection" on an SQLite file through SQLite's own ODBC driver, for the ODBC paths that
  // need no server; null (the test skips) when the driver is missing outside CI.
  ObjectRef OpenOdbc(const std::string& path) {
    Invoker cn;
    EXPECT_EQ(OlvixClasses().Create(kConnectionProgId, cn.object), kOk);
    // The ODBC source is opened directly through OpenWith, bypassing DB_Connection and m_db's
    // properties.
    try {
      static_cast<Connection&>(*cn.object)
          .OpenWith(OpenOdbcSource("DRIVER=SQLite3;Database=" + path + ";", false));
    } catch (const DataError& e) {
      // When ToolsRequired() holds, a missing driver fails the test; otherwise the helper returns
      // null and the caller skips.
      EXPECT_FALSE(ToolsRequired()) << "SQLite's ODBC driver (scripts/setup installs it): " << e.what();
      return nullptr;
    }
    return cn.object;
  }

  TempHome m_home;
  Invoker m_db;
  std::string m_source, m_target;
  // Every box shown during the test, in order, in the form the sink stores.
  std::vector<std::u16string> m_boxes;
  ErrorBoxSink m_previousBox;
};

// Each case uses a new recording connection, so calls holds only that case's traffic. The
// properties a case puts stay on m_db for the cases after it.
TEST_F(QorDBTest, ConnectionTextsByType) {
  struct Case {
    int32_t type;
    std::vector<std::pair<const char16_t*, const char16_t*>> properties;
    std::u16string text;  // "" when DB_Connection answers False without touching the connection
  };
  // Plain values appear bare. A value holding ';', a leading space or '"' is wrapped in double
  // quotes with inner quotes doubled: p"w becomes "p""w". As a result, "x;Data Source=evil" stays
  // one Initial Catalog value. An empty MDB password gives "Password=" with nothing after it.
  // DB_MDF and the unknown type 7 answer False.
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
    ASSERT_EQ(m_db.Put(u"DB_Type", {c.type}), kOk);
    for (const auto& [name, value] : c.properties)
      ASSERT_EQ(m_db.Put(name, {value}), kOk);
    ASSERT_EQ(m_db.Call(u"DB_Connection", {Variant(recording)}), kOk);
    // True exactly when a connection text is expected.
    EXPECT_EQ(m_db.result, Variant(!c.text.empty()));
    const auto& calls = static_cast<RecordingConnection&>(*recording).calls;
    if (c.text.empty()) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    // For an accepted type, the connection sees five calls in this order. Id 0 receives the
    // connection text. Then come ids 2, 1 and 5 with the arguments shown, and id 3 with none.
    // "5||||-1" is id 5 with three empty arguments followed by -1.
    EXPECT_EQ(calls, (std::vector<std::u16string>{u"0|" + c.text, u"2|3", u"1|600", u"5||||-1", u"3"}));
  }
}

TEST_F(QorDBTest, SqliteFilesOpenReadWriteWithoutCreatingAndForgetThePassword) {
  Invoker cn;
  cn.object = Open(m_source);
  // After a successful open, State reads 1.
  ASSERT_EQ(cn.Get(u"State"), kOk);
  EXPECT_EQ(cn.result, Variant(int32_t{1}));
  ASSERT_EQ(cn.Get(u"ConnectionString"), kOk);
  // MDB_PassWord was "secret", yet the connection string read back keeps the Data Source without
  // that password.
  EXPECT_EQ(cn.result.BStr().find(u"secret"), std::u16string::npos);
  EXPECT_NE(cn.result.BStr().find(u"Data Source="), std::u16string::npos);
  ASSERT_EQ(cn.Call(u"Execute", {u"INSERT INTO other VALUES(7)"}), kOk) << "read-write";
  EXPECT_EQ(Rows(m_source, "SELECT x FROM other"), (std::vector<std::string>{"7"}));

  // A missing path answers False, and the file must not appear afterwards.
  Open(m_home.file("missing.db"), false);
  EXPECT_FALSE(std::filesystem::exists(m_home.file("missing.db"))) << "never created";
  // A 320-byte file, 20 header bytes followed by 300 bytes of 0x7f, that SQLite cannot read as a
  // database. Open must answer False.
  m_home.write("damaged.mdb", std::string("\0\x01\0\0Standard Jet DB\0", 20) + std::string(300, '\x7f'));
  Open(m_home.file("damaged.mdb"), false);
  m_home.write("plain.txt", "not a database");
  Open(m_home.file("plain.txt"), false);

  // The version reported is the linked SQLite library's own version string.
  ASSERT_EQ(m_db.Call(u"GetMdecVersion"), kOk);
  EXPECT_EQ(m_db.result, Variant(plat::Utf8ToUtf16(sqlite3_libversion())));
  // NetDirCon takes a password, a user and a share, and answers empty text.
  ASSERT_EQ(m_db.Call(u"NetDirCon", {u"pw", u"user", u"//server/share"}), kOk);
  EXPECT_EQ(m_db.result, Variant(u""));
}

TEST_F(QorDBTest, SqlServerThroughFreeTdsToAClosedPortFails) {
  // The address is zeroed, so port 0 is bound and the kernel picks a free port; getsockname reads
  // that port back. Closing the socket without listen leaves the port with nothing listening, so a
  // connect there is refused.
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
  m_db.Put(u"DB_Type", {DB_SQL});
  // sin_port is in network byte order; ntohs turns it into the number written after the comma.
  m_db.Put(u"SQL_Server", {u"127.0.0.1," + plat::Utf8ToUtf16(std::to_string(ntohs(address.sin_port)))});
  m_db.Put(u"SQL_DbName", {u"dur"});
  m_db.Put(u"SQL_ID", {u"sa"});
  m_db.Put(u"SQL_PassWord", {u"pw"});
  ASSERT_EQ(m_db.Call(u"DB_Connection", {Variant(cn.object)}), kOk);
  EXPECT_EQ(m_db.result, Variant(false));
  ASSERT_EQ(cn.Get(u"State"), kOk);
  // A refused open leaves the connection closed, with State 0.
  EXPECT_EQ(cn.result, Variant(int32_t{0}));
}

TEST_F(QorDBTest, FieldAndTableNames) {
  const ObjectRef cn = Open(m_source);
  struct Case {
    const char16_t* table;
    std::u16string names;
    int32_t count;
  };
  // Leading and trailing spaces, a main. prefix and a double-quoted name are all accepted. A
  // missing table, a trailing statement and a trailing dot answer "ERR".
  const Case cases[] = {
      {u"t", u"a,b,c", 3},
      {u" main.t ", u"a,b,c", 3},
      {u"\"other\"", u"x", 1},
      {u"missing", u"ERR", 9},
      {u"t where 1=0; drop table t", u"ERR", 9},
      {u"t.", u"ERR", 9},
  };
  for (const Case& c : cases) {
    // The count starts at 9 each round. An accepted name overwrites it with the column count,
    // while a refused one leaves it at 9.
    Variant count = int32_t{9};
    // Variant::Ref passes count by reference so that FunDB_FieldName can write the count back into
    // it.
    ASSERT_EQ(m_db.Call(u"FunDB_FieldName", {Variant(cn), c.table, Variant::Ref(&count)}), kOk);
    EXPECT_EQ(m_db.result, Variant(c.names)) << plat::Utf16ToUtf8(c.table);
    EXPECT_EQ(count, Variant(c.count));
  }
  // t still holds its 2 rows, showing the appended drop never ran.
  EXPECT_EQ(Rows(m_source, "SELECT count(*) FROM t"), (std::vector<std::string>{"2"}));
  Variant count = int32_t{5};
  // Names are joined by CRLF; here other comes before t.
  ASSERT_EQ(m_db.Call(u"FunDB_TableName", {Variant(cn), Variant::Ref(&count)}), kOk);
  EXPECT_EQ(m_db.result, Variant(u"other\r\nt"));
  // The caller's 5 plus the 2 tables gives 7, so the count is added to, not replaced.
  EXPECT_EQ(count, Variant(int32_t{7})) << "added to what the caller had";
  // Given the recording connection and no count argument, the call fails with kException rather
  // than answering.
  EXPECT_EQ(m_db.Call(u"FunDB_TableName", {Variant(MakeObject<RecordingConnection>())}), kException);
}

TEST_F(QorDBTest, CopyingATableKeepsApostrophesAndReportsItsErrorsInBoxes) {
  const ObjectRef from = Open(m_source);
  const ObjectRef to = Open(m_target);
  ASSERT_EQ(m_db.Call(u"ActionTableToTableRecordIns", {Variant(from), Variant(to), u"t"}), kOk);
  EXPECT_EQ(m_db.result, Variant(true));
  EXPECT_TRUE(m_boxes.empty());
  // The NULL row arrives with an empty a, b written as 0, and c kept NULL. The date in the first
  // row keeps its text type.
  EXPECT_EQ(Rows(m_target, "SELECT a, b, c, typeof(c) FROM t ORDER BY rowid"),
            (std::vector<std::string>{"O'Brien|1|2024-03-05|text", "|0|NULL|null"}));

  // The source's wide has a column b, but the target's wide has x in that place, so the insert
  // names a column the target lacks.
  Exec(m_source, "CREATE TABLE wide(a TEXT, b INTEGER, c DATE); INSERT INTO wide VALUES('x', 1, NULL);");
  ASSERT_EQ(m_db.Call(u"ActionTableToTableRecordIns", {Variant(from), Variant(to), u"wide"}), kOk);
  EXPECT_EQ(m_db.result, Variant(false));
  ASSERT_EQ(m_boxes.size(), 1u);
  // The SQLite message reaches the box text after a bracketed number, under the box title.
  EXPECT_EQ(m_boxes[0], u"오류!|[-2147467259] no such column: b") << plat::Utf16ToUtf8(m_boxes[0]);

  Invoker twoFields;
  ASSERT_EQ(OlvixClasses().Create(kConnectionProgId, twoFields.object), kOk);
  // t has three fields while this target reports two, so the copy stops with a critical box.
  static_cast<Connection&>(*twoFields.object).OpenWith(std::make_unique<TwoFieldSource>());
  ASSERT_EQ(m_db.Call(u"ActionTableToTableRecordIns", {Variant(from), Variant(twoFields.object), u"t"}), kOk);
  EXPECT_EQ(m_db.result, Variant(false));
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_EQ(m_boxes[1], u"필드 수 오류!|양 테이블의 필드 수가 일치하지 않습니다!|critical");
}

TEST_F(QorDBTest, NoConnectionValueReachesAnotherPort) {
  // Both listeners close every connection they accept, so no login succeeds and every case answers
  // False. Only the counts of accepted connections tell where the login went.
  LoopbackListener server(LoopbackListener::Mode::kClose);     // the configured one
  LoopbackListener elsewhere(LoopbackListener::Mode::kClose);  // where a value tries to send the login
  const std::u16string other = plat::Utf8ToUtf16(std::to_string(elsewhere.Port()));
  struct Case {
    const char16_t* property;
    std::u16string value;
    bool reachesServer;  // a value that stays one value goes to the configured server
  };
  // Values that try to end a braced value with '}' (alone or doubled), or a server with anything
  // after its port, are refused before any connection, so neither listener is reached. A value
  // holding ';' or '{' but no '}' stays one value and reaches the configured server.
  const Case cases[] = {
      {u"SQL_DbName", u"x};PORT={" + other, false},
      {u"SQL_ID", u"x};PORT={" + other, false},
      {u"SQL_PassWord", u"x};PORT={" + other, false},
      {u"SQL_PassWord", u"x}};PORT=" + other + u";", false},
      {u"SQL_Server", u"127.0.0.1};PORT={" + other, false},
      {u"SQL_Server", u"127.0.0.1,1};PORT={" + other, false},
      {u"SQL_Server", u"127.0.0.1,+" + other, false},
      {u"SQL_PassWord", u"p;PORT=" + other + u";w={x", true},
      {u"SQL_DbName", u"d;PORT=" + other, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::Utf16ToUtf8(std::u16string(c.property) + u"=" + c.value));
    // Taken before the case, so growth in the count shows that this case reached the server.
    const int before = server.Accepted();
    Invoker cn = SqlServer(server.Port(), c.property, c.value);
    ASSERT_EQ(m_db.Call(u"DB_Connection", {Variant(cn.object)}), kOk);
    EXPECT_EQ(m_db.result, Variant(false));
    // No case may ever connect to the second listener.
    EXPECT_EQ(elsewhere.Accepted(), 0);
    EXPECT_EQ(server.Accepted() > before, c.reachesServer);
  }
}

TEST_F(QorDBTest, ALoginToAServerThatNeverAnswersEndsWithinItsBound) {
  LoopbackListener silent(LoopbackListener::Mode::kSilent);
  // The login runs in a child process: one that never ends then fails the test instead of holding it.
  const pid_t child = ::fork();
  if (child == 0) {
    Invoker cn = SqlServer(silent.Port(), u"", u"", 1);
    const bool refused = m_db.Call(u"DB_Connection", {Variant(cn.object)}) == kOk &&
                         m_db.result == Variant(false) && cn.Get(u"State") == kOk &&
                         cn.result == Variant(int32_t{0});
    ::_exit(refused ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  // A pidfd becomes readable when the child ends, so poll can wait on it for up to 60000 ms.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  ASSERT_GE(pidfd, 0);
  pollfd ended{pidfd, POLLIN, 0};
  const bool inTime = ::poll(&ended, 1, 60000) == 1;  // a guard far beyond the bound of one second
  ::close(pidfd);
  // A child still running after the guard is killed, so waitpid below cannot block.
  if (!inTime)
    ::kill(child, SIGKILL);
  int status = 0;
  // The child is reaped in either case before its status is read.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(inTime) << "DB_Connection still waited on the silent server";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the connection did not answer False, closed";
  EXPECT_GE(silent.Accepted(), 1) << "the login went to the server";

  Invoker cn;
  ASSERT_EQ(OlvixClasses().Create(kConnectionProgId, cn.object), kOk);
  // A new connection's ConnectionTimeout reads 15; a put of 1 reads back as 1.
  ASSERT_EQ(cn.Get(u"ConnectionTimeout"), kOk);
  EXPECT_EQ(cn.result, Variant(int32_t{15}));
  ASSERT_EQ(cn.Put(u"ConnectionTimeout", {int32_t{1}}), kOk);
  ASSERT_EQ(cn.Get(u"ConnectionTimeout"), kOk);
  EXPECT_EQ(cn.result, Variant(int32_t{1}));
}

// Fault: left to choose its protocol, the driver met a pre-login that got no answer with a second login
// in the older protocol, whose password travels as typed, to whatever listened. A server that closes
// the connection on the pre-login gets pre-logins only, and the password never in clear.
TEST_F(QorDBTest, APreLoginWithoutAnAnswerIsNeverFollowedByALoginInTheOlderProtocol) {
  // Per the comment above, this server closes the connection on the pre-login. It records every
  // packet it receives.
  TdsLoginRecorder server(false);
  Invoker cn = SqlServer(server.Port(), u"SQL_PassWord", u"plain-secret");
  ASSERT_EQ(m_db.Call(u"DB_Connection", {Variant(cn.object)}), kOk);
  EXPECT_EQ(m_db.result, Variant(false));
  const auto packets = server.Packets();
  ASSERT_FALSE(packets.empty()) << "the login went to the server";
  for (const TdsLoginRecorder::Packet& packet : packets) {
    // Each recorded packet must be of type 0x12, which the message names as the pre-login, and
    // none may carry the password's bytes.
    EXPECT_EQ(packet.type, 0x12) << "a packet other than the pre-login";
    EXPECT_EQ(packet.body.find("plain-secret"), std::string::npos) << "the password in clear";
  }
}

TEST(DriverConnectionTextTest, ValuesTheDriverWouldReadAsMoreThanOneValueAreRefused) {
  struct FreeTdsCase {
    SqlServerLogin login;
    std::string text;  // "" when refused
  };
  // Each value sits in braces and the port is bare. An empty port becomes 1433, and empty
  // database, user or password values give "{}". Refused cases: a '}' in any value, a NUL in the
  // user, an empty host, and ports 0, 65536 and "14 33".
  const FreeTdsCase freeTds[] = {
      {{u"db1", u"1433", u"dur", u"sa", u"p;w={x"},
       "DRIVER={FreeTDS};SERVER={db1};PORT=1433;DATABASE={dur};UID={sa};PWD={p;w={x};ClientCharset=UTF-8;"
       "TDS_Version=7.4;Encryption=request;"},
      {{u"db1", u"", u"", u"", u""},
       "DRIVER={FreeTDS};SERVER={db1};PORT=1433;DATABASE={};UID={};PWD={};ClientCharset=UTF-8;"
       "TDS_Version=7.4;Encryption=request;"},
      {{u"db1", u"1433", u"dur", u"sa", u"a}b"}, ""},
      {{u"db1", u"1433", u"d}", u"sa", u"pw"}, ""},
      {{u"db1", u"1433", u"dur", std::u16string(u"s\0a", 3), u"pw"}, ""},
      {{u"db}1", u"1433", u"dur", u"sa", u"pw"}, ""},
      {{u"", u"1433", u"dur", u"sa", u"pw"}, ""},
      {{u"db1", u"0", u"dur", u"sa", u"pw"}, ""},
      {{u"db1", u"65536", u"dur", u"sa", u"pw"}, ""},
      {{u"db1", u"14 33", u"dur", u"sa", u"pw"}, ""},
  };
  for (const FreeTdsCase& c : freeTds) {
    // The trace shows the case's index in the array.
    SCOPED_TRACE(&c - freeTds);
    if (c.text.empty())
      EXPECT_THROW(FreeTdsConnectionText(c.login), DataError);
    else
      EXPECT_EQ(FreeTdsConnectionText(c.login), c.text);
  }
  struct Split {
    const char16_t* server;
    const char16_t *host, *instance, *port;
  };
  // Spaces around host, instance and port are trimmed. '\' begins the instance and ',' begins the
  // port. A trailing '\' gives an empty instance.
  const Split splits[] = {
      {u" db1 , 1433 ", u"db1", u"", u"1433"},
      {u"db1\\SQLEXPRESS", u"db1", u"SQLEXPRESS", u""},
      {u" db1 \\ BILLING , 1500", u"db1", u"BILLING", u"1500"},
      {u"db1\\", u"db1", u"", u""},
  };
  for (const Split& c : splits) {
    const SqlServerLogin login = SplitServer(c.server);
    EXPECT_EQ(login.host, c.host) << plat::Utf16ToUtf8(c.server);
    EXPECT_EQ(login.instance, c.instance) << plat::Utf16ToUtf8(c.server);
    EXPECT_EQ(login.port, c.port) << plat::Utf16ToUtf8(c.server);
  }

  // The path goes after DBQ= as given, with its inner spaces and braces kept.
  EXPECT_EQ(MdbToolsConnectionText("/data/a b{}.mdb"), "DRIVER={MDBTools};DBQ=/data/a b{}.mdb;");
  // Refused paths: those holding ';' or '=', those with a leading space, those wrapped in braces,
  // those with an inner NUL, and the empty path.
  for (const std::string& path :
       std::vector<std::string>{"/data/a;DRIVER=/tmp/x.so;.mdb", "/data/myDSN=x.mdb", " /data/a.mdb",
                                "{/data/a.mdb}", std::string("/data/a\0b.mdb", 13), ""}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(MdbToolsConnectionText(path), DataError);
  }
}

// A decimal's text as a driver gives it becomes a value that keeps its digits.
TEST(DecimalValueTest, EveryDigitIsKept) {
  // A value becomes a double where the double holds every digit, e.g. 12.5000 gives 12.5. A longer
  // integral value becomes int64, even with a zero fraction. Four fraction digits within range
  // give Currency scaled by 10000: 922337203685477.5800 gives 9223372036854775800. Values beyond
  // int64 or Currency, or with more fraction digits than a double keeps, stay text. Exponent forms
  // give a double. Malformed or empty text gives nullopt.
  const struct {
    const char* text;
    std::optional<Variant> value;
  } cases[] = {
      {"12.5000", 12.5},
      {" -0.10 ", -0.1},
      {"000123", 123.0},
      {"123456789012345", 123456789012345.0},
      {"1234567890123456789", int64_t{1234567890123456789}},
      {"1234567890123456789.0000", int64_t{1234567890123456789}},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", u"9223372036854775808"},
      {"922337203685477.5800", Currency{9223372036854775800}},
      {"-922337203685477.5808", Currency{INT64_MIN}},
      {"922337203685477.5808", u"922337203685477.5808"},
      {"0.12345678901234567", u"0.12345678901234567"},
      {"1.5e3", 1500.0},
      {"1.23456789012346e+20", 1.23456789012346e+20},
      {"12a", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Variant> value = DecimalValue(c.text);
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
      // On a mismatch, the failure names the type the value came back as.
      EXPECT_TRUE(*value == *c.value) << VarTypeName(value->type());
    }
  }
}

TEST_F(QorDBTest, ColumnNamesFromTheDatabaseAreQuotedWhole) {
  const char* table = "CREATE TABLE odd(\"c.d\" TEXT, \"[e]\" INTEGER, \"x\"\"y\" TEXT, \"a b\" TEXT);";
  Exec(m_source, table);
  Exec(m_source, "INSERT INTO odd VALUES('v', 2, 'w', 'z');");
  Exec(m_target, table);
  const ObjectRef from = Open(m_source);
  const ObjectRef to = Open(m_target);
  Variant count = int32_t{0};
  ASSERT_EQ(m_db.Call(u"FunDB_FieldName", {Variant(from), u"odd", Variant::Ref(&count)}), kOk);
  // Names are listed raw, joined by commas: x"y keeps its single quote mark and [e] its brackets.
  EXPECT_EQ(m_db.result, Variant(u"c.d,[e],x\"y,a b"));
  EXPECT_EQ(count, Variant(int32_t{4}));
  ASSERT_EQ(m_db.Call(u"ActionTableToTableRecordIns", {Variant(from), Variant(to), u"odd"}), kOk);
  // A copy that succeeds over these names shows that each name is quoted whole; on failure, the
  // first box's text is shown.
  EXPECT_EQ(m_db.result, Variant(true)) << (m_boxes.empty() ? "" : plat::Utf16ToUtf8(m_boxes[0]));
  EXPECT_EQ(Rows(m_target, "SELECT * FROM odd"), (std::vector<std::string>{"v|2|w|z"}));

  // A copy within one database reads its source before it writes.
  ASSERT_EQ(m_db.Call(u"ActionTableToTableRecordIns", {Variant(to), Variant(to), u"odd"}), kOk);
  EXPECT_EQ(m_db.result, Variant(true));
  // The one source row is inserted once, so the table holds 2 rows rather than growing further.
  EXPECT_EQ(Rows(m_target, "SELECT count(*) FROM odd"), (std::vector<std::string>{"2"}));
}

TEST_F(QorDBTest, FieldNamesAndACopyHoldNoMoreThanARowOfALargeTable) {
  // Without allocation counting, the memory bound cannot be checked, so the test skips.
  if (!AllocationMeter::kCounting)
    GTEST_SKIP() << "allocations are not counted under this sanitizer";
  constexpr int kRows = 30000;
  // The recursive query yields i from 1 to 30000, inserting 'row i' and i for each.
  Exec(m_source,
       ("CREATE TABLE big(a TEXT, b INTEGER); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n WHERE i < " +
        std::to_string(kRows) + ") INSERT INTO big SELECT 'row ' || i, i FROM n;")
           .c_str());
  Exec(m_target, "CREATE TABLE big(a TEXT, b INTEGER);");
  const ObjectRef from = Open(m_source);
  Invoker to;
  to.object = Open(m_target);
  // The target's rows need not reach the disk one by one here.
  ASSERT_EQ(to.Call(u"Execute", {u"PRAGMA synchronous = OFF"}), kOk);
  ASSERT_EQ(to.Call(u"Execute", {u"PRAGMA journal_mode = MEMORY"}), kOk);
  constexpr long long kBudget = 256 * 1024;  // the whole table as variants would take megabytes

  Variant count = int32_t{0};
  // Held() is the baseline. After ResetPeak, PeakSince measures the highest growth above that
  // baseline during the call, which must stay under 262144 bytes.
  long long held = AllocationMeter::Held();
  AllocationMeter::ResetPeak();
  ASSERT_EQ(m_db.Call(u"FunDB_FieldName", {Variant(from), u"big", Variant::Ref(&count)}), kOk);
  EXPECT_LT(AllocationMeter::PeakSince(held), kBudget);
  EXPECT_EQ(m_db.result, Variant(u"a,b"));
  EXPECT_EQ(count, Variant(int32_t{2}));

  held = AllocationMeter::Held();
  AllocationMeter::ResetPeak();
  ASSERT_EQ(m_db.Call(u"ActionTableToTableRecordIns", {Variant(from), Variant(to.object), u"big"}), kOk);
  EXPECT_LT(AllocationMeter::PeakSince(held), kBudget);
  EXPECT_EQ(m_db.result, Variant(true));
  // The sum of 1..30000 is 30000 × 30001 / 2 = 450015000. The product is taken in long long.
  EXPECT_EQ(Rows(m_target, "SELECT count(*), sum(b) FROM big"),
            (std::vector<std::string>{std::to_string(kRows) + "|" +
                                      std::to_string(static_cast<long long>(kRows) * (kRows + 1) / 2)}));
}

// SQLite's driver declares every INTEGER column 32 bits wide and gives a binary value's bytes with
// NULs among them; the source keeps each value whole, and the copy writes it so.
TEST_F(QorDBTest, OdbcReadsBinaryValuesAndWideIntegersWhole) {
  const char* table = "CREATE TABLE img(id INTEGER, pic BLOB, big INTEGER);";
  Exec(m_source, table);
  // 9007199254740993 is one above 2^53, so a double would lose it. 3000000000 exceeds 32 bits.
  // -2147483648 is the 32-bit minimum. The rows also hold an empty blob and a row of NULLs.
  Exec(m_source,
       "INSERT INTO img VALUES(1, x'00FF1041', 9007199254740993), (2, x'89504E470D0A1A0A', 3000000000), "
       "(3, x'', -2147483648), (4, NULL, NULL);");
  Exec(m_target, table);
  Invoker cn;
  cn.object = OpenOdbc(m_source);
  if (!cn.object)
    GTEST_SKIP() << "SQLite's ODBC driver is not installed";
  ASSERT_EQ(cn.Call(u"Execute", {u"SELECT pic, big FROM img ORDER BY id"}), kOk);
  // Execute answers a Recordset object whose table holds the fetched rows.
  const auto& rows = static_cast<const Recordset&>(*cn.result.Object()).table().rows;
  ASSERT_EQ(rows.size(), 4u);
  // The 32-bit minimum comes back as a 32-bit value while wider integers come back as int64. The
  // empty blob stays an empty byte vector, not NULL.
  const std::vector<std::vector<Variant>> expected = {
      {std::vector<uint8_t>{0x00, 0xFF, 0x10, 0x41}, int64_t{9007199254740993}},
      {std::vector<uint8_t>{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, int64_t{3000000000}},
      {std::vector<uint8_t>{}, INT32_MIN},
      {Variant::Null(), Variant::Null()},
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < 2; ++c) {
      EXPECT_TRUE(rows[r][c] == expected[r][c]) << r << "," << c << ": " << VarTypeName(rows[r][c].type());
    }
  }

  const ObjectRef to = Open(m_target);
  ASSERT_EQ(m_db.Call(u"ActionTableToTableRecordIns", {Variant(cn.object), Variant(to), u"img"}), kOk);
  EXPECT_EQ(m_db.result, Variant(true)) << (m_boxes.empty() ? "" : plat::Utf16ToUtf8(m_boxes[0]));
  // The empty blob is written as a blob and the NULL pic stays null, while the NULL big is written
  // as 0.
  EXPECT_EQ(
      Rows(m_target, "SELECT id, hex(pic), typeof(pic), big FROM img ORDER BY id"),
      (std::vector<std::string>{"1|00FF1041|blob|9007199254740993", "2|89504E470D0A1A0A|blob|3000000000",
                                "3||blob|-2147483648", "4||null|0"}));
}

TEST_F(QorDBTest, OdbcStatementsWithoutAResultFetchNothing) {
  Invoker cn;
  cn.object = OpenOdbc(m_source);
  if (!cn.object)
    GTEST_SKIP() << "SQLite's ODBC driver is not installed";
  // On failure, the connection's error description is shown.
  ASSERT_EQ(cn.Call(u"Execute", {u"INSERT INTO other VALUES(8)"}), kOk)
      << plat::Utf16ToUtf8(cn.error.description);
  ASSERT_EQ(cn.Call(u"Execute", {u"UPDATE other SET x = x + 1"}), kOk)
      << plat::Utf16ToUtf8(cn.error.description);
  ASSERT_EQ(cn.Call(u"Execute", {u"DELETE FROM other WHERE x = 0"}), kOk);
  // other starts empty: 8 is inserted and raised to 9, and the delete matches no row.
  EXPECT_EQ(Rows(m_source, "SELECT x FROM other"), (std::vector<std::string>{"9"}));
  ASSERT_EQ(cn.Call(u"Execute", {u"SELECT x FROM other"}), kOk);
  Invoker rows;
  rows.object = cn.result.Object();
  // The SELECT over ODBC yields a recordset of that one row.
  ASSERT_EQ(rows.Get(u"RecordCount"), kOk);
  EXPECT_EQ(rows.result, Variant(int32_t{1}));

  // The names and the copy over the ODBC path.
  Variant count = int32_t{0};
  ASSERT_EQ(m_db.Call(u"FunDB_FieldName", {Variant(cn.object), u"t", Variant::Ref(&count)}), kOk);
  EXPECT_EQ(m_db.result, Variant(u"a,b,c"));
  const ObjectRef to = Open(m_target);
  ASSERT_EQ(m_db.Call(u"ActionTableToTableRecordIns", {Variant(cn.object), Variant(to), u"t"}), kOk);
  EXPECT_EQ(m_db.result, Variant(true)) << (m_boxes.empty() ? "" : plat::Utf16ToUtf8(m_boxes[0]));
  // As in the direct copy, the NULL b arrives as 0.
  EXPECT_EQ(Rows(m_target, "SELECT a, b FROM t ORDER BY rowid"),
            (std::vector<std::string>{"O'Brien|1", "|0"}));
}

}  // namespace
}  // namespace tvxtest
