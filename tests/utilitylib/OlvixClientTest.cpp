// libolvix.so driven as a billing program drives it: registered by olvixreg, its objects made by
// ProgID, SQLite files on both ends. Values are read and copied as what they are, or the copy is
// refused; two names of one file are one database; statements, and their waits for another process's
// lock, end at CommandTimeout; Open's login is the one used; and FileWrite writes only where a file
// is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "automation/RuntimeError.h"
#include "platform/text/Text.h"
#include "tests/support/fixtures/Fifos.h"
#include "tests/utilitylib/support/DbClient.h"
#include "tests/utilitylib/support/TdsLoginRecorder.h"

namespace tvxtest {
namespace {

using namespace automation;

constexpr HRESULT kProviderError = MakeHr(0x80004005);

using OlvixClientTest = DbClient;

TEST_F(OlvixClientTest, FieldsGiveEachValueAsWhatItIs) {
  const struct {
    const char* expression;
    Variant value;  // Empty: the query is refused
  } cases[] = {
      {"x'00FF1041'", std::vector<uint8_t>{0x00, 0xFF, 0x10, 0x41}},
      {"x''", std::vector<uint8_t>{}},
      {"9007199254740993", int64_t{9007199254740993}},
      {"3000000000", int64_t{3000000000}},
      {"-9223372036854775807 - 1", INT64_MIN},
      {"-2147483648", INT32_MIN},
      {"'a' || char(0) || 'b'", std::u16string(u"a\0b", 3)},
      {"CAST(x'41FF' AS TEXT)", {}},  // no UTF-8: never read with a replacement character
  };
  Invoker cn = Connect(m_source);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    const HRESULT hr = cn.Call(u"Execute", {u"SELECT " + plat::Utf8ToUtf16(c.expression) + u" AS v"});
    if (c.value.type() == VarType::Empty) {
      EXPECT_EQ(cn.Raised(hr), kProviderError);
      continue;
    }
    ASSERT_EQ(hr, kOk) << plat::Utf16ToUtf8(cn.error.description);
    Invoker rows, field;
    rows.object = cn.result.Object();
    ASSERT_EQ(rows.Call(u"Fields", {int32_t{0}}), kOk);
    field.object = rows.result.Object();
    ASSERT_EQ(field.Get(u"Value"), kOk);
    EXPECT_EQ(field.result.type(), c.value.type()) << VarTypeName(field.result.type());
    EXPECT_TRUE(field.result == c.value);
  }
}

TEST_F(OlvixClientTest, ACopyCarriesEveryValueExactlyOrAnswersFalse) {
  const struct {
    const char* what;
    const char* table;   // made in the source, and in the target unless `target` is given
    const char* target;  // the target's own table, or null
    const char* values;  // inserted into the source
    const char* check;   // read from the target afterwards
    bool copied;
    std::vector<std::string> rows;
  } cases[] = {
      {"binary values and integers past 32 bits",
       "img(id INTEGER, pic BLOB, big INTEGER)",
       nullptr,
       "(1, x'00FF1041', 9007199254740993), (2, x'89504E470D0A1A0A', 3000000000), "
       "(3, x'', -9223372036854775807 - 1), (4, NULL, NULL)",
       "SELECT id, hex(pic), typeof(pic), big FROM img ORDER BY id",
       true,
       {"1|00FF1041|blob|9007199254740993", "2|89504E470D0A1A0A|blob|3000000000",
        "3||blob|-9223372036854775808", "4||null|0"}},
      {"a text that is no UTF-8",
       "bad(t TEXT)",
       nullptr,
       "(CAST(x'41FF' AS TEXT))",
       "SELECT count(*) FROM bad",
       false,
       {"0"}},
      {"a column without a type: each value of its own kind",
       "any(v)",
       nullptr,
       "(123), (0.1 + 0.2), ('123'), (x'01'), (NULL)",
       "SELECT typeof(v), CASE typeof(v) WHEN 'real' THEN printf('%!.17g', v) ELSE quote(v) END FROM any "
       "ORDER BY rowid",
       true,
       {"integer|123", "real|0.30000000000000004", "text|'123'", "blob|X'01'", "text|''"}},
      {"Booleans as the numbers the source holds",
       "flags(f BOOLEAN)",
       nullptr,
       "(1), (2), (256), (0), (NULL)",
       "SELECT f, typeof(f) FROM flags ORDER BY rowid",
       true,
       {"1|integer", "2|integer", "256|integer", "0|integer", "0|integer"}},
      // A column of numbers by its type keeps a text that reads as a number as that number, and a
      // REAL one a whole number as a float: what would lose a digit is refused.
      {"a decimal text of more than 15 digits into a column of numbers",
       "dec(v TEXT)",
       "dec(v NUMERIC(19,4))",
       "('123456789012345.6789')",
       "SELECT count(*) FROM dec",
       false,
       {"0"}},
      {"a whole number past 53 bits into a REAL column",
       "big(v INTEGER)",
       "big(v REAL)",
       "(9007199254740993)",
       "SELECT count(*) FROM big",
       false,
       {"0"}},
      {"texts that a column of numbers keeps",
       "num(v TEXT, w TEXT)",
       "num(v NUMERIC(19,4), w REAL)",
       "('0.1', '2.5'), ('007', '9007199254740992'), ('1234567890123456789', ' 12 '), ('12a', 'x')",
       "SELECT v, typeof(v), CASE typeof(w) WHEN 'real' THEN printf('%!.17g', w) ELSE w END, typeof(w) "
       "FROM num ORDER BY rowid",
       true,
       {"0.1|real|2.5|real", "7|integer|9007199254740992.0|real", "1234567890123456789|integer|12.0|real",
        "12a|text|x|text"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Exec(m_source,
         (std::string("CREATE TABLE ") + c.table + "; INSERT INTO " +
          std::string(c.table).substr(0, std::string(c.table).find('(')) + " VALUES" + c.values + ";")
             .c_str());
    Exec(m_target, (std::string("CREATE TABLE ") + (c.target ? c.target : c.table) + ";").c_str());
    const Invoker from = Connect(m_source), to = Connect(m_target);
    std::vector<std::string> boxes;
    const std::string name(c.table, std::string(c.table).find('('));
    EXPECT_EQ(Copy(from, to, plat::Utf8ToUtf16(name), boxes), c.copied);
    EXPECT_EQ(boxes.size(), c.copied ? 0u : 1u);
    EXPECT_EQ(Rows(m_target, c.check), c.rows);
  }
}

// What a copy writes, a copy takes back unchanged: a float through a column of texts (its text of up
// to 17 digits) into a REAL column again, and a text of a number past a float's range through a
// column of texts.
TEST_F(OlvixClientTest, EachCopyRoundTrips) {
  const struct {
    const char* what;
    std::vector<const char*> columns;  // the column's type in each table the values go through
    const char* values;
  } cases[] = {
      {"floats through a column of texts",
       {"REAL", "TEXT", "REAL"},
       "(0.1 + 0.2), (1.0 / 3), (123456789.12345678), (-2.5e-300), (1.7e308), (9007199254740993.0), (0.5)"},
      {"texts of numbers past a float's range",
       {"TEXT", "TEXT", "VARCHAR(400)"},
       "('1e309'), ('-1e400'), (printf('%.*c', 310, '9')), ('0.30000000000000004')"},
  };
  const char* const shown =
      "SELECT typeof(v), CASE typeof(v) WHEN 'real' THEN printf('%!.17g', v) ELSE quote(v) END FROM r "
      "ORDER BY rowid";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> files;
    for (const char* type : c.columns) {
      files.push_back(m_home.file(std::string(c.what).substr(0, 5) + std::to_string(files.size()) + ".db"));
      Exec(files.back(), (std::string("CREATE TABLE r(v ") + type + ");").c_str());
    }
    Exec(files.front(), (std::string("INSERT INTO r VALUES") + c.values + ";").c_str());
    for (size_t i = 1; i < files.size(); ++i) {
      std::vector<std::string> boxes;
      EXPECT_TRUE(Copy(Connect(files[i - 1]), Connect(files[i]), u"r", boxes))
          << c.columns[i - 1] << " -> " << c.columns[i] << ": " << (boxes.empty() ? "" : boxes[0]);
    }
    EXPECT_EQ(Rows(files.back(), shown), Rows(files.front(), shown));
  }
}

TEST_F(OlvixClientTest, TwoNamesOfOneFileAreOneDatabase) {
  const std::string link = m_home.file("link.db");
  ASSERT_EQ(::link(m_source.c_str(), link.c_str()), 0);
  const Invoker byName = Connect(m_source), byLink = Connect(link);
  std::vector<std::string> boxes;
  EXPECT_TRUE(Copy(byName, byLink, u"t", boxes)) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_EQ(Rows(m_source, "SELECT count(*) FROM t"), (std::vector<std::string>{"4"}));
}

TEST_F(OlvixClientTest, StatementsEndAtTheirCommandTimeout) {
  // A statement that never ends on its own: the child that runs it fails the test if it is not ended.
  // After it the connection serves the next statement, with a bound or without.
  EXPECT_TRUE(InChildWithin(60, "Execute of an endless statement", [this] {
    Invoker cn = Connect(m_source);
    const std::u16string endless =
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";
    const bool ended = cn.Put(u"CommandTimeout", {int32_t{1}}) == kOk &&
                       cn.Raised(cn.Call(u"Execute", {endless})) == kProviderError &&
                       cn.error.description.find(u"HYT00") == 0;
    const bool servesWithBound = cn.Call(u"Execute", {u"SELECT count(*) FROM t"}) == kOk;
    const bool servesWithout = cn.Put(u"CommandTimeout", {int32_t{0}}) == kOk &&
                               cn.Call(u"Execute", {u"SELECT count(*) FROM t"}) == kOk;
    return ended && servesWithBound && servesWithout;
  }));
  Invoker cn = Connect(m_source);
  ASSERT_EQ(cn.Get(u"CommandTimeout"), kOk);
  EXPECT_EQ(cn.result, Variant(int32_t{600})) << "DB_Connection's";
}

// Another process that holds a file's lock (an exclusive transaction it never commits) until it is
// let go, or for 8 s at the latest.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    if (::pipe2(m_ready, O_CLOEXEC) != 0 || ::pipe2(m_release, O_CLOEXEC) != 0)
      return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(m_release[1]);
      sqlite3* db = nullptr;
      const bool held = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, "BEGIN EXCLUSIVE; INSERT INTO t VALUES('held', 9);", nullptr,
                                     nullptr, nullptr) == SQLITE_OK;
      (void)!::write(m_ready[1], held ? "1" : "0", 1);
      pollfd released{m_release[0], POLLIN, 0};
      ::poll(&released, 1, 8000);
      ::_exit(0);  // the transaction is never committed
    }
    ::close(m_ready[1]);
    ::close(m_release[0]);
    char held = 0;
    m_held = m_pid > 0 && ::read(m_ready[0], &held, 1) == 1 && held == '1';
  }
  ~LockHolder() { LetGo(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Held() const { return m_held; }
  void LetGo() {
    if (m_pid <= 0)
      return;
    ::close(m_release[1]);
    ::close(m_ready[0]);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

 private:
  int m_ready[2] = {-1, -1}, m_release[2] = {-1, -1};
  pid_t m_pid = -1;
  bool m_held = false;
};

std::string Milliseconds(std::chrono::steady_clock::duration took) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) + " ms";
}

// A statement that waits for another process's lock ends at its CommandTimeout, not at the busy
// time-out of a minute; after it the connection writes again.
TEST_F(OlvixClientTest, ALockWaitEndsAtTheCommandTimeout) {
  Invoker cn = Connect(m_source);
  ASSERT_EQ(cn.Put(u"CommandTimeout", {int32_t{1}}), kOk);
  LockHolder holder(m_source);
  ASSERT_TRUE(holder.Held()) << "the other process holds the lock";
  const auto start = std::chrono::steady_clock::now();
  const HRESULT hr = cn.Call(u"Execute", {u"INSERT INTO t VALUES('z', 3)"});
  const auto took = std::chrono::steady_clock::now() - start;
  holder.LetGo();
  EXPECT_EQ(cn.Raised(hr), kProviderError);
  EXPECT_EQ(cn.error.description.find(u"HYT00"), 0u) << plat::Utf16ToUtf8(cn.error.description);
  EXPECT_GE(took, std::chrono::milliseconds(900)) << "the statement waited for the lock";
  EXPECT_LT(took, std::chrono::seconds(1 + 3)) << Milliseconds(took);
  EXPECT_EQ(cn.Call(u"Execute", {u"INSERT INTO t VALUES('z', 3)"}), kOk);
  EXPECT_EQ(Rows(m_source, "SELECT a FROM t ORDER BY rowid"), (std::vector<std::string>{"x", "y", "z"}));
}

// DB_Connection to a file whose lock another process holds waits no longer than the connection's
// ConnectionTimeout, not the busy time-out of a minute, and answers False; once the lock is let go it
// opens.
TEST_F(OlvixClientTest, AnOpenWaitsForAnotherProcesssLockNoLongerThanTheConnectionTimeout) {
  LockHolder holder(m_source);
  ASSERT_TRUE(holder.Held()) << "the other process holds the lock";
  Invoker cn = Create(u"Olvix.Connection");
  ASSERT_EQ(cn.Put(u"ConnectionTimeout", {int32_t{1}}), kOk);
  m_db.Put(u"DB_Type", {int32_t{0}});
  m_db.Put(u"MDB_Path", {plat::Utf8ToUtf16(m_source)});
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(m_db.Call(u"DB_Connection", {Variant(cn.object)}), kOk);
  const auto took = std::chrono::steady_clock::now() - start;
  holder.LetGo();
  EXPECT_EQ(m_db.result, Variant(false));
  EXPECT_GE(took, std::chrono::milliseconds(900)) << "the open waited for the lock";
  EXPECT_LT(took, std::chrono::seconds(1 + 3)) << Milliseconds(took);
  ASSERT_EQ(m_db.Call(u"DB_Connection", {Variant(cn.object)}), kOk);
  EXPECT_EQ(m_db.result, Variant(true)) << "the file opens once the lock is let go";
}

TEST_F(OlvixClientTest, OpenLogsInWithItsOwnUserAndPasswordBeforeTheTexts) {
  TdsLoginRecorder server;
  const std::u16string text =
      u"Provider=SQLOLEDB;User ID=sa;Password=pw;Initial Catalog=dur;Data Source=127.0.0.1," +
      plat::Utf8ToUtf16(std::to_string(server.Port()));
  const struct {
    const char16_t* user;
    const char16_t* password;
    const char16_t* seenUser;
    const char16_t* seenPassword;
  } cases[] = {
      {u"", u"", u"sa", u"pw"},
      {u"clerk", u"", u"clerk", u"pw"},
      {u"", u"s3cret", u"sa", u"s3cret"},
      {u"clerk", u"s3cret", u"clerk", u"s3cret"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::Utf16ToUtf8(std::u16string(c.user) + u"/" + c.password));
    const size_t before = server.Logins().size();
    Invoker cn = Create(u"Olvix.Connection");
    ASSERT_EQ(cn.Put(u"ConnectionString", {text}), kOk);
    EXPECT_EQ(cn.Raised(cn.Call(u"Open", {u"", c.user, c.password, int32_t{-1}})), kProviderError)
        << "the stand-in ends every login";
    const auto logins = server.Logins();
    ASSERT_GT(logins.size(), before);
    for (size_t i = before; i < logins.size(); ++i) {
      EXPECT_EQ(plat::Utf16ToUtf8(logins[i].user), plat::Utf16ToUtf8(c.seenUser));
      EXPECT_EQ(plat::Utf16ToUtf8(logins[i].password), plat::Utf16ToUtf8(c.seenPassword));
    }
  }
}

TEST_F(OlvixClientTest, FileWriteWritesOnlyWhereAFileIs) {
  Invoker fun = Create(u"Olvix.QorFun");
  const auto write = [&fun](const std::string& path) {
    return fun.Raised(fun.Call(u"FileWrite", {plat::Utf8ToUtf16(path), u"text"}));
  };
  constexpr HRESULT kFileAccess75 = RuntimeErrorCode(RuntimeErrorNumber::kPathFileAccess);
  ASSERT_EQ(write(m_home.file("plain.txt")), kOk);
  EXPECT_EQ(m_home.read("plain.txt"), "text\r\n");

  m_home.write("folder/.keep", "");
  EXPECT_EQ(write(m_home.file("folder")), kFileAccess75);
  EXPECT_EQ(write("/dev/null"), kFileAccess75);

  HRESULT raised = kOk;
  EXPECT_TRUE(ReturnsBesideFifos({m_home.file("alone.fifo")}, [&] {
    raised = write(m_home.file("alone.fifo"));
  })) << "waited for a reader";
  EXPECT_EQ(raised, kFileAccess75);

  const std::string read = m_home.file("read.fifo");
  ASSERT_EQ(::mkfifo(read.c_str(), 0600), 0);
  const int reader = ::open(read.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(write(read), kFileAccess75) << "a FIFO with a reader is no file either";
  char byte = 0;
  EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written to it";
  ::close(reader);
}

}  // namespace
}  // namespace tvxtest
