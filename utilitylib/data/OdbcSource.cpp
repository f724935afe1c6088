#include "utilitylib/data/OdbcSource.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>

#include "platform/text/Text.h"
#include "utilitylib/basic/VbConversion.h"
#include "utilitylib/data/ConnectionText.h"
#include "utilitylib/data/DriverConnectionText.h"
#include "utilitylib/data/LoginWatchdog.h"
#include "utilitylib/data/SqlServerBrowser.h"

namespace olvix {
namespace {

using automation::Variant;
using automation::VarType;

std::string Diagnostic(SQLSMALLINT kind, SQLHANDLE handle) {
  SQLCHAR state[6] = {};
  SQLCHAR text[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRec(kind, handle, 1, state, &native, text, sizeof text, &length)))
    return "ODBC call failed";
  return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
}

void Check(SQLRETURN rc, SQLSMALLINT kind, SQLHANDLE handle) {
  if (!SQL_SUCCEEDED(rc))
    throw DataError(Diagnostic(kind, handle));
}

// A column's database type by name, as far as it decides how the column is read: some drivers
// report a decimal column as a float or a text (SQLite's gives NUMERIC as SQL_DOUBLE and MONEY as
// SQL_VARCHAR), though the text they give for it is the decimal's own.
enum class NamedType {
  kOther,
  kDecimal,
  kMoney
};

NamedType NamedTypeOf(std::string_view name) {
  const std::string type = plat::AsciiLower(plat::TrimBlanks(name.substr(0, name.find('('))));
  if (type == "numeric" || type == "decimal")
    return NamedType::kDecimal;
  if (type == "money" || type == "smallmoney")
    return NamedType::kMoney;
  return NamedType::kOther;
}

int32_t AdoTypeOf(SQLSMALLINT type, NamedType named) {
  if (named == NamedType::kDecimal)
    return kAdNumeric;
  if (named == NamedType::kMoney)
    return kAdCurrency;
  switch (type) {
    case SQL_SMALLINT:
    case SQL_TINYINT:
      return kAdSmallInt;
    case SQL_INTEGER:
      return kAdInteger;
    case SQL_BIGINT:
      return kAdBigInt;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return kAdDouble;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return kAdNumeric;
    case SQL_BIT:
      return kAdBoolean;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME:
      return kAdDate;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
      return kAdLongVarChar;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return kAdLongVarBinary;
    default:
      return kAdVarChar;
  }
}

// How a column's values are asked of the driver: a float as a double (its text may keep fewer
// digits), a decimal as its text (a double would keep fewer), bytes as bytes, the rest as text.
enum class Reading {
  kText,
  kBinary,
  kFloat,
  kDecimal
};

struct OdbcColumn {
  DataField field;
  Reading reading = Reading::kText;
};

// A column of texts: the server writes any value into it as a text, a number as its own conversion
// makes it.
bool IsCharacterType(SQLSMALLINT type) {
  switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      return true;
    default:
      return false;
  }
}

// A whole number written in decimal digits (an optional sign), read exactly.
std::optional<int64_t> WholeDigits(const std::string& text) {
  Variant whole;
  if (text.empty() || text.find_first_not_of("+-0123456789") != std::string::npos ||
      automation::Failed(Variant(plat::Utf8ToUtf16(text)).ChangeType(VarType::I8, whole)))
    return std::nullopt;
  return whole.I8();
}

// A value the driver gave as text, by its column's type. A number that is not the column's kind, or a
// text that is no number, is kept as what it is, as SQLite's own columns keep it.
Variant ValueOf(const std::string& text, int32_t type, ValueForm form) {
  const std::u16string wide = TextOfUtf8(text);
  switch (type) {
    case kAdSmallInt:
    case kAdInteger:
    case kAdBigInt:
      // Whatever width the driver declares: SQLite's declares every INTEGER column 32 bits wide.
      if (const auto whole = WholeDigits(text))
        return WholeNumber(*whole);
      if (const auto number = DecimalValue(text))
        return *number;
      return wide;
    case kAdBoolean: {
      std::optional<int64_t> whole = WholeDigits(text);
      if (!whole && (plat::AsciiIEquals(text, "true") || plat::AsciiIEquals(text, "false")))
        whole = plat::AsciiIEquals(text, "true") ? 1 : 0;
      if (whole)
        return form == ValueForm::kAsRead ? Variant(*whole != 0) : WholeNumber(*whole);
      if (const auto number = DecimalValue(text))
        return *number;
      return wide;
    }
    case kAdDate:
      if (const auto date = DateOfText(wide, form))
        return *date;
      return wide;
    default:
      return wide;
  }
}

struct Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  ~Handles() {
    if (dbc != SQL_NULL_HDBC) {
      SQLDisconnect(dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    if (env != SQL_NULL_HENV)
      SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

class Statement {
 public:
  // `timeoutSeconds` bounds each execution (0: none), as far as the driver keeps to it.
  Statement(SQLHDBC dbc, int timeoutSeconds) {
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt), SQL_HANDLE_DBC, dbc);
    if (timeoutSeconds > 0)
      SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT,
                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
  }
  ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  SQLHSTMT get() const { return m_stmt; }

 private:
  SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};

class OdbcStatement : public IPreparedStatement {
 public:
  OdbcStatement(SQLHDBC dbc, int timeoutSeconds, const std::string& sql) : m_statement(dbc, timeoutSeconds) {
    Check(SQLPrepare(m_statement.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS),
          SQL_HANDLE_STMT, m_statement.get());
  }
  void Run(const std::vector<Variant>& values) override {
    SQLHSTMT s = m_statement.get();
    SQLFreeStmt(s, SQL_RESET_PARAMS);
    std::vector<std::string> texts(values.size());
    std::vector<int64_t> wholes(values.size());
    std::vector<double> doubles(values.size());
    std::vector<SQLLEN> lengths(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      const Variant plain = PlainValue(values[i]);
      SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
      SQLPOINTER data = nullptr;
      // Numbers go as what they are: as a text a double keeps 15 digits, and a Boolean would be the
      // word that a server takes for a BIT column only.
      const auto whole = [&](int64_t value) {
        wholes[i] = value;
        cType = SQL_C_SBIGINT;
        sqlType = SQL_BIGINT;
        data = &wholes[i];
        lengths[i] = 0;
      };
      switch (plain.type()) {
        case VarType::Null:
        case VarType::Empty:
          lengths[i] = SQL_NULL_DATA;
          break;
        case VarType::I2:
        case VarType::I4:
        case VarType::I8:
          whole(plain.type() == VarType::I8 ? plain.I8() : ToLong(plain));
          break;
        case VarType::Bool:
          whole(plain.Bool() ? 1 : 0);
          break;
        case VarType::R4:
        case VarType::R8:
          doubles[i] = plain.type() == VarType::R8 ? plain.R8() : double{plain.R4()};
          cType = SQL_C_DOUBLE;
          sqlType = SQL_DOUBLE;
          data = &doubles[i];
          lengths[i] = 0;
          break;
        case VarType::Bytes:
          texts[i].assign(plain.Bytes().begin(), plain.Bytes().end());
          cType = SQL_C_BINARY;
          sqlType = SQL_LONGVARBINARY;
          break;
        default:
          texts[i] = plat::Utf16ToUtf8(ToText(plain));  // a NUL inside stays: the length says where it ends
      }
      if (lengths[i] != SQL_NULL_DATA && !data) {
        data = texts[i].data();
        lengths[i] = static_cast<SQLLEN>(texts[i].size());
      }
      Check(SQLBindParameter(s, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, cType, sqlType,
                             std::max<SQLULEN>(texts[i].size(), 1), 0, data, 0, &lengths[i]),
            SQL_HANDLE_STMT, s);
    }
    const SQLRETURN rc = SQLExecute(s);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
      throw DataError(Diagnostic(SQL_HANDLE_STMT, s));
    SQLFreeStmt(s, SQL_CLOSE);
  }

 private:
  Statement m_statement;
};

// A column's value in the C type `cType` (SQL_C_CHAR or SQL_C_BINARY), in pieces of any length, each
// as long as the driver's length says (a NUL inside is data); false for NULL.
bool ColumnBytes(SQLHSTMT s, SQLSMALLINT column, SQLSMALLINT cType, std::string& value) {
  value.clear();
  char buffer[4096];
  // A text piece the driver cuts ends with a NUL of its own.
  const size_t room = sizeof buffer - (cType == SQL_C_CHAR ? 1 : 0);
  while (true) {
    SQLLEN indicator = 0;
    const SQLRETURN got = SQLGetData(s, column, cType, buffer, sizeof buffer, &indicator);
    if (got == SQL_NO_DATA)
      return true;
    Check(got, SQL_HANDLE_STMT, s);
    if (indicator == SQL_NULL_DATA)
      return false;
    if (indicator != SQL_NO_TOTAL && indicator >= 0 && static_cast<size_t>(indicator) <= room) {
      value.append(buffer, static_cast<size_t>(indicator));  // the rest, whole
      return true;
    }
    if (got == SQL_SUCCESS && indicator == SQL_NO_TOTAL) {  // the rest, of a length the driver keeps
      value.append(buffer, cType == SQL_C_CHAR ? ::strnlen(buffer, room) : room);
      return true;
    }
    value.append(buffer, room);  // a piece; more follows
  }
}

// The columns of an executed or prepared statement (none for a statement without a result).
std::vector<OdbcColumn> Describe(SQLHSTMT s) {
  std::vector<OdbcColumn> columns;
  SQLSMALLINT count = 0;
  Check(SQLNumResultCols(s, &count), SQL_HANDLE_STMT, s);
  for (SQLSMALLINT c = 1; c <= count; ++c) {
    SQLCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    Check(SQLDescribeCol(s, c, name, sizeof name, &nameLength, &type, &size, &digits, &nullable),
          SQL_HANDLE_STMT, s);
    char typeName[128] = {};
    SQLSMALLINT typeNameLength = 0;
    if (!SQL_SUCCEEDED(
            SQLColAttribute(s, c, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &typeNameLength, nullptr)))
      typeName[0] = '\0';
    const NamedType named = NamedTypeOf(typeName);
    OdbcColumn column{{plat::Utf8ToUtf16(reinterpret_cast<char*>(name)), AdoTypeOf(type, named)}};
    if (column.field.type == kAdLongVarBinary)
      column.reading = Reading::kBinary;
    else if (named != NamedType::kOther || type == SQL_DECIMAL || type == SQL_NUMERIC)
      column.reading = Reading::kDecimal;
    else if (type == SQL_REAL || type == SQL_FLOAT || type == SQL_DOUBLE)
      column.reading = Reading::kFloat;
    column.field.decimalText = column.reading == Reading::kDecimal;
    if (named == NamedType::kOther && IsCharacterType(type))
      column.field.affinity = Affinity::kText;
    columns.push_back(std::move(column));
  }
  return columns;
}

std::vector<DataField> FieldsOf(const std::vector<OdbcColumn>& columns) {
  std::vector<DataField> fields;
  for (const OdbcColumn& column : columns)
    fields.push_back(column.field);
  return fields;
}

// Column `column`'s value in the current row, read as its column says; Null for NULL.
Variant ColumnValue(SQLHSTMT s, SQLSMALLINT column, const OdbcColumn& how, ValueForm form,
                    std::string& buffer) {
  switch (how.reading) {
    case Reading::kBinary:
      if (!ColumnBytes(s, column, SQL_C_BINARY, buffer))
        return Variant::Null();
      return std::vector<uint8_t>(buffer.begin(), buffer.end());
    case Reading::kFloat: {
      alignas(double) unsigned char bytes[sizeof(double)] = {};
      SQLLEN indicator = 0;
      Check(SQLGetData(s, column, SQL_C_DOUBLE, bytes, sizeof bytes, &indicator), SQL_HANDLE_STMT, s);
      if (indicator == SQL_NULL_DATA)
        return Variant::Null();
      // MDBTools hands a single-precision column's value as the float it holds, and says so by its
      // length.
      if (indicator == sizeof(float)) {
        float single = 0;
        std::memcpy(&single, bytes, sizeof single);
        return double{single};
      }
      double value = 0;
      std::memcpy(&value, bytes, sizeof value);
      return value;
    }
    case Reading::kDecimal:
      if (!ColumnBytes(s, column, SQL_C_CHAR, buffer))
        return Variant::Null();
      if (form == ValueForm::kAsRead) {
        if (auto value = DecimalValue(buffer))
          return *value;
      }
      return TextOfUtf8(buffer);
    case Reading::kText:
      break;
  }
  if (!ColumnBytes(s, column, SQL_C_CHAR, buffer))
    return Variant::Null();
  return ValueOf(buffer, how.field.type, form);
}

class OdbcCursor : public ICursor {
 public:
  OdbcCursor(SQLHDBC dbc, int timeoutSeconds, const std::string& sql, ValueForm form)
      : m_statement(dbc, timeoutSeconds), m_form(form) {
    SQLHSTMT s = m_statement.get();
    const SQLRETURN rc =
        SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    if (rc != SQL_NO_DATA)  // a change that touched no row
      Check(rc, SQL_HANDLE_STMT, s);
    m_columns = Describe(s);
    m_fields = FieldsOf(m_columns);
  }
  const std::vector<DataField>& Fields() const override { return m_fields; }
  // A statement without columns has no rows to fetch (asking for one is an error to the driver).
  bool Next(std::vector<Variant>& row) override {
    row.clear();
    if (m_fields.empty() || m_done)
      return false;
    SQLHSTMT s = m_statement.get();
    const SQLRETURN rc = SQLFetch(s);
    if (rc == SQL_NO_DATA) {
      m_done = true;
      return false;
    }
    Check(rc, SQL_HANDLE_STMT, s);
    std::string buffer;
    for (size_t c = 0; c < m_columns.size(); ++c)
      row.push_back(ColumnValue(s, static_cast<SQLSMALLINT>(c + 1), m_columns[c], m_form, buffer));
    return true;
  }

 private:
  Statement m_statement;
  std::vector<OdbcColumn> m_columns;
  std::vector<DataField> m_fields;
  const ValueForm m_form;
  bool m_done = false;
};

// A server that a silent peer could hold the login on, and when the login is given up.
struct WatchedServer {
  std::string host;
  int port = 0;
  std::chrono::steady_clock::time_point deadline;
};

struct OdbcConnect {
  std::string text;  // holds the password: never logged or shown
  std::string identity;
  bool readOnly = false;
  int loginTimeoutSeconds = kLoginTimeoutSeconds;
  std::optional<WatchedServer> watched;
};

class OdbcSource : public IDataSource {
 public:
  explicit OdbcSource(const OdbcConnect& connect)
      : m_identity(connect.identity), m_readOnly(connect.readOnly) {
    Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_handles.env), SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    SQLSetEnvAttr(m_handles.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    Check(SQLAllocHandle(SQL_HANDLE_DBC, m_handles.env, &m_handles.dbc), SQL_HANDLE_ENV, m_handles.env);
    // Where the watchdog bounds the login, the driver's own time-out stays well behind it: FreeTDS
    // 1.3, when that time-out runs out during its second login attempt, waits on itself for good. Its
    // own time-out still ends a connect to a host that never completes the TCP handshake.
    const intptr_t driverSeconds =
        connect.watched ? 2 * intptr_t{connect.loginTimeoutSeconds} : intptr_t{connect.loginTimeoutSeconds};
    SQLSetConnectAttr(m_handles.dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(driverSeconds), 0);
    SQLSetConnectAttr(m_handles.dbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(driverSeconds),
                      0);
    SQLRETURN rc;
    bool timedOut = false;
    {
      std::optional<LoginWatchdog> watchdog;
      if (const auto& server = connect.watched) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(server->deadline - std::chrono::steady_clock::now());
        watchdog.emplace(std::max(left, std::chrono::milliseconds(1)), server->host, server->port);
      }
      rc = SQLDriverConnect(m_handles.dbc, nullptr,
                            reinterpret_cast<SQLCHAR*>(const_cast<char*>(connect.text.c_str())), SQL_NTS,
                            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
      timedOut = watchdog && watchdog->Fired();
    }
    if (!SQL_SUCCEEDED(rc)) {
      const std::string why = timedOut ? "HYT00 the server did not answer the login within " +
                                             std::to_string(connect.loginTimeoutSeconds) + " seconds"
                                       : Diagnostic(SQL_HANDLE_DBC, m_handles.dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, m_handles.dbc);  // never connected: nothing to disconnect
      m_handles.dbc = SQL_NULL_HDBC;
      throw DataError(why);
    }
  }

  DataTable Query(const std::u16string& sql) override {
    OdbcCursor cursor(m_handles.dbc, m_timeoutSeconds, plat::Utf16ToUtf8(sql), ValueForm::kAsRead);
    return ReadAll(cursor);
  }

  // From the prepared statement where the driver can tell; else the statement runs and its cursor is
  // closed before any row is fetched.
  std::vector<DataField> Columns(const std::u16string& sql) override {
    Statement statement(m_handles.dbc, m_timeoutSeconds);
    SQLHSTMT s = statement.get();
    const std::string text = plat::Utf16ToUtf8(sql);
    Check(SQLPrepare(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS),
          SQL_HANDLE_STMT, s);
    SQLSMALLINT columns = 0;
    if (SQL_SUCCEEDED(SQLNumResultCols(s, &columns)) && columns > 0)
      return FieldsOf(Describe(s));
    Check(SQLExecute(s), SQL_HANDLE_STMT, s);
    std::vector<DataField> fields = FieldsOf(Describe(s));
    SQLFreeStmt(s, SQL_CLOSE);
    return fields;
  }

  std::unique_ptr<ICursor> OpenCursor(const std::u16string& sql, ValueForm form) override {
    return std::make_unique<OdbcCursor>(m_handles.dbc, m_timeoutSeconds, plat::Utf16ToUtf8(sql), form);
  }

  // The server converts each value by its column's own type.
  std::unique_ptr<IPreparedStatement> Prepare(const std::u16string& sql,
                                              const std::vector<DataField>&) override {
    if (m_readOnly)
      throw DataError("the Access file is open read-only");
    return std::make_unique<OdbcStatement>(m_handles.dbc, m_timeoutSeconds, plat::Utf16ToUtf8(sql));
  }

  std::vector<std::u16string> TableNames() override {
    Statement statement(m_handles.dbc, m_timeoutSeconds);
    SQLHSTMT s = statement.get();
    Check(SQLTables(s, nullptr, 0, nullptr, 0, nullptr, 0,
                    reinterpret_cast<SQLCHAR*>(const_cast<char*>("TABLE")), SQL_NTS),
          SQL_HANDLE_STMT, s);
    std::vector<std::u16string> names;
    std::string name;
    while (true) {
      const SQLRETURN rc = SQLFetch(s);
      if (rc == SQL_NO_DATA)
        break;
      Check(rc, SQL_HANDLE_STMT, s);
      if (ColumnBytes(s, 3, SQL_C_CHAR, name))
        names.push_back(plat::Utf8ToUtf16(name));
    }
    return names;
  }

  std::string Identity() const override { return m_identity; }

  void SetCommandTimeout(int seconds) override { m_timeoutSeconds = seconds > 0 ? seconds : 0; }

 private:
  Handles m_handles;
  std::string m_identity;
  bool m_readOnly;
  int m_timeoutSeconds = 0;
};

}  // namespace

std::unique_ptr<IDataSource> OpenAccessSource(const std::string& path) {
  OdbcConnect connect;
  connect.text = MdbToolsConnectionText(path);
  connect.identity = "odbc:MDBTools:" + path;
  connect.readOnly = true;
  return std::make_unique<OdbcSource>(connect);
}

std::unique_ptr<IDataSource> OpenSqlServerSource(const std::u16string& server, const std::u16string& database,
                                                 const std::u16string& user, const std::u16string& password,
                                                 int loginTimeoutSeconds) {
  OdbcConnect connect;
  connect.loginTimeoutSeconds = loginTimeoutSeconds;
  // One bound for the whole login: the instance's port asked of the browser, then the driver's.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(connect.loginTimeoutSeconds);
  SqlServerLogin login = SplitServer(server);
  login.database = database;
  login.user = user;
  login.password = password;
  const std::string host = plat::Utf16ToUtf8(login.host);
  if (login.port.empty() && !login.instance.empty() && !host.empty()) {
    const int port = BrowseInstancePort(host, plat::Utf16ToUtf8(login.instance), deadline);
    if (port == 0)
      throw DataError("HYT00 the server's browser did not name the port of instance " +
                      plat::Utf16ToUtf8(login.instance) + " within " +
                      std::to_string(connect.loginTimeoutSeconds) + " seconds");
    login.port = plat::Utf8ToUtf16(std::to_string(port));
  }
  connect.text = FreeTdsConnectionText(login);
  const int port = ServerPort(login);
  connect.identity = "odbc:FreeTDS:" + host + "," + std::to_string(port) + "/" + plat::Utf16ToUtf8(database);
  connect.watched = WatchedServer{host, port, deadline};
  return std::make_unique<OdbcSource>(connect);
}

std::unique_ptr<IDataSource> OpenOdbcSource(const std::string& connectionText, bool readOnly) {
  OdbcConnect connect;
  connect.text = connectionText;
  connect.identity = "odbc:" + plat::Utf16ToUtf8(WithoutPasswords(plat::Utf8ToUtf16(connectionText)));
  connect.readOnly = readOnly;
  return std::make_unique<OdbcSource>(connect);
}

bool IsAccessFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[20] = {};
  if (!in.read(header, sizeof header))
    return false;
  const std::string kind(header + 4, 15);
  return kind == "Standard Jet DB" || kind == "Standard ACE DB";
}

}  // namespace olvix
