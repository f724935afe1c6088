/*
 * Implements the ODBC backend behind IDataSource. OpenAccessSource and OpenSqlServerSource build a
 * driver connection string with every value braced, and OdbcSource connects once, with the same
 * login and connection timeout. Query and TableNames each use a short-lived Statement, and Fetch
 * reads every field as text through SQLGetData, then converts it by the ADO type AdoTypeOf gave
 * its column. Prepared statements bind every parameter as text, and Prepare is refused on a
 * read-only source. Failed ODBC calls throw DataError with the first diagnostic record.
 */
#include "utilitylib/OdbcSource.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <fstream>

#include "platform/Text.h"
#include "utilitylib/VbConversion.h"
#include "utilitylib/VbDate.h"

namespace olvix {
namespace {

using automation::Variant;
using automation::VarType;

// Only diagnostic record 1 is read, and its text is cut to the buffer. If that read fails too, a
// generic message is returned.
std::string Diagnostic(SQLSMALLINT kind, SQLHANDLE handle) {
  SQLCHAR state[6] = {};
  SQLCHAR text[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRec(kind, handle, 1, state, &native, text, sizeof text, &length)))
    return "ODBC call failed";
  return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
}

// SQL_SUCCEEDED also accepts SQL_SUCCESS_WITH_INFO, so a warning does not throw.
void Check(SQLRETURN rc, SQLSMALLINT kind, SQLHANDLE handle) {
  if (!SQL_SUCCEEDED(rc))
    throw DataError(Diagnostic(kind, handle));
}

// An ODBC connection value in braces, a closing brace doubled.
std::string Braced(const std::u16string& value) {
  // The value is converted to UTF-8 first, then each closing brace is doubled: "a}b" becomes
  // "{a}}b}". An opening brace is kept as it is.
  std::string out = "{";
  for (char c : plat::Utf16ToUtf8(value)) {
    out += c;
    if (c == '}')
      out += '}';
  }
  return out + "}";
}

// The first matching case wins, and any type not listed (char, varchar, wide char, time and
// others) is read as kAdVarChar.
int32_t AdoTypeOf(SQLSMALLINT type) {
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

// Numeric columns hold parsed numbers. kAdInteger and kAdSmallInt are cut to int32 and the other
// numeric types keep the parsed value. Text that does not parse stays a string.
Variant ValueOf(const std::string& text, int32_t type) {
  const std::u16string wide = plat::Utf8ToUtf16(text);
  switch (type) {
    case kAdSmallInt:
    case kAdInteger:
    case kAdBigInt:
    case kAdDouble:
    case kAdNumeric:
      if (const auto number = ParseNumberText(wide))
        return type == kAdInteger || type == kAdSmallInt ? Variant(static_cast<int32_t>(*number))
                                                         : Variant(*number);
      return wide;
    case kAdBoolean:
      // Only "1" or "true" in any letter case is true; "0", "yes" or an empty string give false.
      return text == "1" || plat::AsciiIEquals(text, "true");
    case kAdDate:
      // Only the first 19 characters, a date and time to the second, are parsed, so a fraction of
      // a second is dropped; text that does not parse stays a string.
      if (const auto serial = ParseDateText(wide.substr(0, 19)))
        return automation::Date{*serial};
      return wide;
    default:
      return wide;
  }
}

// The connection handle is disconnected and freed before the environment it was made from.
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

// Owns one statement handle and frees it when it goes out of scope. It cannot be copied, so the
// handle is freed once; allocation failure throws with the connection's diagnostic.
class Statement {
 public:
  explicit Statement(SQLHDBC dbc) {
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_), SQL_HANDLE_DBC, dbc);
  }
  ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  SQLHSTMT get() const { return stmt_; }

 private:
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

class OdbcStatement : public IPreparedStatement {
 public:
  // The SQL is prepared once; Run may then be called again and again with new values.
  OdbcStatement(SQLHDBC dbc, const std::string& sql) : statement_(dbc) {
    Check(SQLPrepare(statement_.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS),
          SQL_HANDLE_STMT, statement_.get());
  }
  void Run(const std::vector<Variant>& values) override {
    SQLHSTMT s = statement_.get();
    // Bindings from an earlier Run are dropped, so a shorter value list leaves no stale
    // parameters.
    SQLFreeStmt(s, SQL_RESET_PARAMS);
    // Both vectors are sized before the loop and never grow, so the buffers and length pointers
    // bound below stay in place until SQLExecute reads them.
    std::vector<std::string> texts(values.size());
    std::vector<SQLLEN> lengths(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      const Variant plain = PlainValue(values[i]);
      // Null and Empty are both sent as SQL NULL through the SQL_NULL_DATA length.
      const bool null = plain.type() == VarType::Null || plain.type() == VarType::Empty;
      texts[i] = null ? std::string() : plat::Utf16ToUtf8(ToText(plain));
      lengths[i] = null ? SQL_NULL_DATA : static_cast<SQLLEN>(texts[i].size());
      // Every value goes as character data and the driver converts it; an empty string still
      // declares a column size of 1.
      Check(SQLBindParameter(s, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                             std::max<SQLULEN>(texts[i].size(), 1), 0, texts[i].data(), 0, &lengths[i]),
            SQL_HANDLE_STMT, s);
    }
    const SQLRETURN rc = SQLExecute(s);
    // SQL_NO_DATA counts as success, as for an UPDATE or DELETE that matched no rows.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
      throw DataError(Diagnostic(SQL_HANDLE_STMT, s));
    // Closing the cursor lets the same prepared statement execute again on the next Run.
    SQLFreeStmt(s, SQL_CLOSE);
  }

 private:
  Statement statement_;
};

class OdbcSource : public IDataSource {
 public:
  OdbcSource(const std::string& connection, bool readOnly) : readOnly_(readOnly) {
    Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handles_.env), SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    // ODBC requires the version attribute on the environment before a connection handle is
    // allocated from it.
    SQLSetEnvAttr(handles_.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    Check(SQLAllocHandle(SQL_HANDLE_DBC, handles_.env, &handles_.dbc), SQL_HANDLE_ENV, handles_.env);
    SQLSetConnectAttr(handles_.dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);
    SQLSetConnectAttr(handles_.dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);
    // With SQL_DRIVER_NOPROMPT no dialog is shown, and a connection string that lacks something
    // simply fails.
    const SQLRETURN rc = SQLDriverConnect(handles_.dbc, nullptr,
                                          reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection.c_str())),
                                          SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
      // The diagnostic is read first because it belongs to the handle that is freed next.
      const std::string why = Diagnostic(SQL_HANDLE_DBC, handles_.dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, handles_.dbc);  // never connected: nothing to disconnect
      handles_.dbc = SQL_NULL_HDBC;
      throw DataError(why);
    }
  }

  // Fetch reads every row before the statement is freed on return, so the table outlives the
  // handle.
  DataTable Query(const std::u16string& sql) override {
    Statement statement(handles_.dbc);
    SQLHSTMT s = statement.get();
    const std::string text = plat::Utf16ToUtf8(sql);
    Check(SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS),
          SQL_HANDLE_STMT, s);
    return Fetch(s);
  }

  // An Access source is opened with readOnly set, so it takes queries only.
  std::unique_ptr<IPreparedStatement> Prepare(const std::u16string& sql) override {
    if (readOnly_)
      throw DataError("the Access file is open read-only");
    return std::make_unique<OdbcStatement>(handles_.dbc, plat::Utf16ToUtf8(sql));
  }

  // Only entries of type TABLE are listed, and column index 2 of the ODBC catalog result is
  // TABLE_NAME.
  std::vector<std::u16string> TableNames() override {
    Statement statement(handles_.dbc);
    SQLHSTMT s = statement.get();
    Check(SQLTables(s, nullptr, 0, nullptr, 0, nullptr, 0,
                    reinterpret_cast<SQLCHAR*>(const_cast<char*>("TABLE")), SQL_NTS),
          SQL_HANDLE_STMT, s);
    std::vector<std::u16string> names;
    for (const auto& row : Fetch(s).rows)
      names.push_back(ToText(row.at(2)));
    return names;
  }

 private:
  static DataTable Fetch(SQLHSTMT s) {
    DataTable table;
    SQLSMALLINT columns = 0;
    Check(SQLNumResultCols(s, &columns), SQL_HANDLE_STMT, s);
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
      SQLCHAR name[256] = {};
      SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      Check(SQLDescribeCol(s, c, name, sizeof name, &nameLength, &type, &size, &digits, &nullable),
            SQL_HANDLE_STMT, s);
      table.fields.push_back({plat::Utf8ToUtf16(reinterpret_cast<char*>(name)), AdoTypeOf(type)});
    }
    // The loop ends at SQL_NO_DATA, and any other failed fetch throws through Check.
    for (SQLRETURN rc; (rc = SQLFetch(s)) != SQL_NO_DATA;) {
      Check(rc, SQL_HANDLE_STMT, s);
      std::vector<Variant> row;
      for (SQLSMALLINT c = 1; c <= columns; ++c) {
        std::string value;
        char buffer[4096];
        SQLLEN indicator = 0;
        bool null = false;
        // Data comes in 4096-byte chunks, each ending in a NUL, so SQL_SUCCESS_WITH_INFO means
        // more is left. For example, 10000 bytes arrive as 4095, 4095 and 1810, and the last call
        // returns SQL_SUCCESS.
        while (true) {
          const SQLRETURN got = SQLGetData(s, c, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
          // SQL_NO_DATA means the column has nothing more, and the text read so far is kept.
          if (got == SQL_NO_DATA)
            break;
          Check(got, SQL_HANDLE_STMT, s);
          if (indicator == SQL_NULL_DATA) {
            null = true;
            break;
          }
          value += buffer;
          if (got == SQL_SUCCESS)
            break;
        }
        // A NULL field becomes Variant::Null without type conversion; other fields are converted
        // by the type found for their column.
        row.push_back(null ? Variant::Null() : ValueOf(value, table.fields[c - 1].type));
      }
      table.rows.push_back(std::move(row));
    }
    return table;
  }

  Handles handles_;
  bool readOnly_;
};

}  // namespace

std::unique_ptr<IDataSource> OpenAccessSource(const std::string& path) {
  // The path is braced so a semicolon or brace in it cannot end the DBQ value, and the source is
  // made read-only.
  return std::make_unique<OdbcSource>("DRIVER={MDBTools};DBQ=" + Braced(plat::Utf8ToUtf16(path)) + ";", true);
}

std::unique_ptr<IDataSource> OpenSqlServerSource(const std::u16string& server, const std::u16string& database,
                                                 const std::u16string& user, const std::u16string& password) {
  // A "host,port" server is split at its first comma, with blanks trimmed on each side: "srv ,
  // 1433" gives host "srv" and port "1433".
  std::u16string host = plat::TrimBlanks16(server), port;
  if (const size_t comma = host.find(u','); comma != std::u16string::npos) {
    port = plat::TrimBlanks16(std::u16string_view(host).substr(comma + 1));
    host = plat::TrimBlanks16(std::u16string_view(host).substr(0, comma));
  }
  std::string text = "DRIVER={FreeTDS};SERVER=" + Braced(host) + ";";
  if (!port.empty())
    text += "PORT=" + Braced(port) + ";";
  // Every value is braced, so a password containing ';' or '}' stays one value; ClientCharset asks
  // the driver for UTF-8 text.
  text += "DATABASE=" + Braced(database) + ";UID=" + Braced(user) + ";PWD=" + Braced(password) +
          ";ClientCharset=UTF-8;";
  return std::make_unique<OdbcSource>(text, false);
}

bool IsAccessFile(const std::string& path) {
  // A file shorter than 20 bytes fails the read and gives false. Otherwise the 15 bytes from
  // offset 4 must match one of the two signatures.
  std::ifstream in(path, std::ios::binary);
  char header[20] = {};
  if (!in.read(header, sizeof header))
    return false;
  const std::string kind(header + 4, 15);
  return kind == "Standard Jet DB" || kind == "Standard ACE DB";
}

}  // namespace olvix
