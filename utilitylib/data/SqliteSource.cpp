#include "utilitylib/data/SqliteSource.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "platform/text/Text.h"
#include "utilitylib/basic/VbConversion.h"
#include "utilitylib/basic/VbDate.h"

namespace olvix {
namespace {

using automation::Variant;
using automation::VarType;

// How long a statement waits for another connection's lock, unless its own deadline comes first.
constexpr std::chrono::milliseconds kBusyTimeout{60000};
constexpr int64_t kFifteenDigits = 1'000'000'000'000'000;

int32_t TypeOfDeclared(const char* declared) {
  if (!declared)
    return kAdVarChar;
  const std::string type = plat::AsciiUpper(declared);
  const auto has = [&type](const char* part) {
    return type.find(part) != std::string::npos;
  };
  if (has("INT"))
    return kAdInteger;
  if (has("CHAR") || has("CLOB"))
    return kAdVarChar;
  if (has("TEXT") || has("MEMO"))
    return kAdLongVarChar;
  if (has("DATE") || has("TIME"))
    return kAdDate;
  if (has("MONEY") || has("CURRENCY"))
    return kAdCurrency;
  if (has("REAL") || has("FLOA") || has("DOUB"))
    return kAdDouble;
  if (has("BOOL") || has("BIT"))
    return kAdBoolean;
  if (has("BLOB"))
    return kAdLongVarBinary;
  return kAdNumeric;
}

// A column's affinity by SQLite's rules, in their order: a type naming INT is one of integers; CHAR,
// CLOB or TEXT, one of texts; BLOB or none, one that keeps any value; REAL, FLOA or DOUB, one of
// floats; any other, one of numbers.
Affinity AffinityOfDeclared(const char* declared) {
  const std::string type = plat::AsciiUpper(declared ? declared : "");
  const auto has = [&type](const char* part) {
    return type.find(part) != std::string::npos;
  };
  if (has("INT"))
    return Affinity::kNumber;
  if (has("CHAR") || has("CLOB") || has("TEXT"))
    return Affinity::kText;
  if (has("BLOB") || plat::TrimBlanks(type).empty())
    return Affinity::kKept;
  if (has("REAL") || has("FLOA") || has("DOUB"))
    return Affinity::kReal;
  return Affinity::kNumber;
}

std::u16string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return TextOfUtf8(text
                        ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                        : std::string_view());
}

Variant ColumnValue(sqlite3_stmt* statement, int column, int32_t type, ValueForm form) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      return Variant::Null();
    case SQLITE_INTEGER: {
      const sqlite3_int64 n = sqlite3_column_int64(statement, column);
      if (type == kAdBoolean && form == ValueForm::kAsRead)
        return n != 0;
      return WholeNumber(n);
    }
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, column);
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
      return std::vector<uint8_t>(bytes, bytes + sqlite3_column_bytes(statement, column));
    }
    default: {
      const std::u16string text = ColumnText(statement, column);
      // A client reads a date text as the Date, a fraction of a second in it; a copy writes a text
      // with a fraction as it is.
      if (type == kAdDate && form == ValueForm::kAsRead) {
        if (const auto date = DateOfText(text, form))
          return *date;
      } else if (type == kAdDate) {
        if (const auto serial = ParseDateText(text))
          return automation::Date{*serial};
      }
      return text;
    }
  }
}

// The bound on the statements of one connection: a progress handler ends a statement once the
// deadline of the outermost call running it has passed, and the wait for another connection's lock
// (up to the busy time-out) ends there too.
class CommandLimit {
 public:
  explicit CommandLimit(sqlite3* db) {
    sqlite3_progress_handler(db, kProgressSteps, &CommandLimit::Expired, this);
    sqlite3_busy_handler(db, &CommandLimit::Busy, this);
  }
  void Set(int seconds) { m_seconds = seconds; }

  // Arms the deadline for the call that holds it, unless an outer call already did.
  class Run {
   public:
    explicit Run(CommandLimit& limit) : m_limit(limit), m_outermost(!limit.m_deadline) {
      if (!m_outermost)
        return;
      m_limit.m_expired = false;
      if (m_limit.m_seconds > 0)
        m_limit.m_deadline = Clock::now() + std::chrono::seconds(m_limit.m_seconds);
    }
    ~Run() {
      if (m_outermost)
        m_limit.m_deadline.reset();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    // The failure of a step: the time-out when the limit ended it, else SQLite's own message.
    [[noreturn]] void Fail(sqlite3* db, int rc) const {
      if ((rc == SQLITE_INTERRUPT || rc == SQLITE_BUSY) && m_limit.m_expired)
        throw DataError(CommandTimeoutText(m_limit.m_seconds));
      throw DataError(sqlite3_errmsg(db));
    }

   private:
    CommandLimit& m_limit;
    const bool m_outermost;
  };

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr int kProgressSteps = 1000;  // virtual machine steps between looks at the clock

  static int Expired(void* self) {
    auto& limit = *static_cast<CommandLimit*>(self);
    if (!limit.m_deadline || Clock::now() < *limit.m_deadline)
      return 0;
    limit.m_expired = true;
    return 1;
  }

  // Another connection holds the lock: wait for it in growing steps, as SQLite's own busy time-out
  // does, up to that time-out or the statement's deadline, whichever comes first.
  static int Busy(void* self, int count) {
    static constexpr int kStepsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    auto& limit = *static_cast<CommandLimit*>(self);
    const Clock::time_point now = Clock::now();
    if (count == 0)
      limit.m_busySince = now;
    const bool deadlineFirst = limit.m_deadline && *limit.m_deadline < limit.m_busySince + kBusyTimeout;
    const Clock::time_point until = deadlineFirst ? *limit.m_deadline : limit.m_busySince + kBusyTimeout;
    if (now >= until) {
      limit.m_expired = deadlineFirst;
      return 0;
    }
    const std::chrono::milliseconds step(
        kStepsMs[std::min<size_t>(static_cast<size_t>(count), std::size(kStepsMs) - 1)]);
    std::this_thread::sleep_for(std::min<Clock::duration>(step, until - now));
    return 1;
  }

  int m_seconds = 0;
  std::optional<Clock::time_point> m_deadline;
  Clock::time_point m_busySince;
  bool m_expired = false;
};

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// A statement that writes values into columns whose affinities it knows (in the order of its
// placeholders): a value that such a column would change is refused, never written changed. `probe`
// ("SELECT ?1") gives SQLite's own reading of a text as a number.
class SqliteStatement : public IPreparedStatement {
 public:
  SqliteStatement(sqlite3* db, CommandLimit& limit, Statement statement, Statement probe,
                  std::vector<Affinity> affinities)
      : m_db(db),
        m_limit(limit),
        m_statement(std::move(statement)),
        m_probe(std::move(probe)),
        m_affinities(std::move(affinities)) {}
  void Run(const std::vector<Variant>& values) override {
    sqlite3_reset(m_statement.get());
    sqlite3_clear_bindings(m_statement.get());
    for (size_t i = 0; i < values.size(); ++i)
      Bind(static_cast<int>(i) + 1, values[i]);
    const CommandLimit::Run run(m_limit);
    const int rc = sqlite3_step(m_statement.get());
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
      run.Fail(m_db, rc);
  }

 private:
  void Bind(int index, const Variant& value) {
    const Variant plain = PlainValue(value);
    const Affinity affinity =
        static_cast<size_t>(index) <= m_affinities.size() ? m_affinities[index - 1] : Affinity::kKept;
    int rc = SQLITE_OK;
    switch (plain.type()) {
      case VarType::Null:
      case VarType::Empty:
        rc = sqlite3_bind_null(m_statement.get(), index);
        break;
      case VarType::I2:
      case VarType::I4:
      case VarType::I8: {
        const int64_t whole = plain.type() == VarType::I8 ? plain.I8() : ToLong(plain);
        RequireKept(whole, affinity);
        rc = sqlite3_bind_int64(m_statement.get(), index, whole);
        break;
      }
      case VarType::Bytes: {
        const std::vector<uint8_t>& bytes = plain.Bytes();
        // No bytes are still a value: a null pointer would bind NULL.
        rc = bytes.empty() ? sqlite3_bind_zeroblob(m_statement.get(), index, 0)
                           : sqlite3_bind_blob64(m_statement.get(), index, bytes.data(), bytes.size(),
                                                 SQLITE_TRANSIENT);
        break;
      }
      case VarType::Bool:  // as SQLite's own TRUE and FALSE
        rc = sqlite3_bind_int64(m_statement.get(), index, plain.Bool() ? 1 : 0);
        break;
      case VarType::R4:
      case VarType::R8:
        rc = sqlite3_bind_double(m_statement.get(), index, ToDouble(plain));
        break;
      case VarType::Currency: {
        // As a double while the amount has at most 15 significant digits (the double gives them back);
        // a longer one goes as its exact text, which a column of numbers would not keep whole.
        int64_t significant = plain.Cy().scaled;
        while (significant != 0 && significant % 10 == 0)
          significant /= 10;
        if (significant > -kFifteenDigits && significant < kFifteenDigits)
          rc = sqlite3_bind_double(m_statement.get(), index, ToDouble(plain));
        else
          rc = BindText(index, plat::Utf16ToUtf8(ToText(plain)), affinity);
        break;
      }
      default:
        rc = BindText(index, plat::Utf16ToUtf8(ToText(plain)), affinity);
    }
    if (rc != SQLITE_OK)
      throw DataError(sqlite3_errmsg(m_db));
  }

  int BindText(int index, const std::string& text, Affinity affinity) {
    RequireKept(text, affinity);
    return sqlite3_bind_text(m_statement.get(), index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
  }

  // A REAL column holds a whole number as a float, which must be that number.
  static void RequireKept(int64_t whole, Affinity affinity) {
    const double asFloat = static_cast<double>(whole);
    if (affinity == Affinity::kReal && !(asFloat < 0x1p63 && static_cast<int64_t>(asFloat) == whole))
      throw DataError("the value " + std::to_string(whole) + " cannot be written as a float unchanged");
  }

  // A column of numbers turns a text that SQLite reads as a number into that number: a whole number
  // that fits 64 bits as itself (a REAL column as a float, which must be it), any other as a float,
  // which is read back as its shortest text (up to 17 significant digits, as a copy into a column of
  // texts writes a float). A text whose number there is not the text's own is refused; any other text
  // stays a text.
  void RequireKept(const std::string& text, Affinity affinity) {
    if (affinity != Affinity::kNumber && affinity != Affinity::kReal)
      return;
    sqlite3_stmt* probe = m_probe.get();
    sqlite3_reset(probe);
    if (sqlite3_bind_text(probe, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK ||
        sqlite3_step(probe) != SQLITE_ROW)
      throw DataError(sqlite3_errmsg(m_db));
    const std::unique_ptr<sqlite3_value, decltype(&sqlite3_value_free)> number(
        sqlite3_value_dup(sqlite3_column_value(probe, 0)), &sqlite3_value_free);
    sqlite3_reset(probe);
    if (!number)
      throw DataError("out of memory");
    const std::optional<DecimalNumber> given = DecimalOf(text);
    bool unchanged = false;
    switch (sqlite3_value_numeric_type(number.get())) {
      case SQLITE_INTEGER:
        RequireKept(sqlite3_value_int64(number.get()), affinity);
        unchanged = given && DecimalOf(std::to_string(sqlite3_value_int64(number.get()))) == given;
        break;
      case SQLITE_FLOAT:
        unchanged = given && ReadsBackAs(sqlite3_value_double(number.get()), *given);
        break;
      default:
        return;
    }
    if (!unchanged)
      throw DataError("the value " + text + " cannot be written into a column of numbers unchanged");
  }

  sqlite3* m_db;
  CommandLimit& m_limit;
  Statement m_statement;
  Statement m_probe;
  const std::vector<Affinity> m_affinities;
};

std::vector<DataField> FieldsOf(sqlite3_stmt* statement) {
  std::vector<DataField> fields;
  const int columns = sqlite3_column_count(statement);
  for (int c = 0; c < columns; ++c) {
    const char* name = sqlite3_column_name(statement, c);
    const char* declared = sqlite3_column_decltype(statement, c);
    fields.push_back({plat::Utf8ToUtf16(name ? name : ""), TypeOfDeclared(declared),
                      !declared || plat::TrimBlanks(declared).empty(), AffinityOfDeclared(declared)});
  }
  return fields;
}

class SqliteCursor : public ICursor {
 public:
  SqliteCursor(sqlite3* db, CommandLimit& limit, Statement statement, ValueForm form)
      : m_db(db),
        m_limit(limit),
        m_statement(std::move(statement)),
        m_fields(FieldsOf(m_statement.get())),
        m_form(form) {}
  const std::vector<DataField>& Fields() const override { return m_fields; }
  bool Next(std::vector<Variant>& row) override {
    row.clear();
    if (m_done)
      return false;
    const CommandLimit::Run run(m_limit);
    const int rc = sqlite3_step(m_statement.get());
    if (rc == SQLITE_DONE) {
      m_done = true;
      return false;
    }
    if (rc != SQLITE_ROW)
      run.Fail(m_db, rc);
    for (size_t c = 0; c < m_fields.size(); ++c)
      row.push_back(ColumnValue(m_statement.get(), static_cast<int>(c), m_fields[c].type, m_form));
    return true;
  }

 private:
  sqlite3* m_db;
  CommandLimit& m_limit;
  Statement m_statement;
  std::vector<DataField> m_fields;
  const ValueForm m_form;
  bool m_done = false;
};

class SqliteSource : public IDataSource {
 public:
  SqliteSource(sqlite3* db, std::string identity) : m_db(db), m_identity(std::move(identity)), m_limit(db) {}
  ~SqliteSource() override { sqlite3_close_v2(m_db); }

  // One deadline for the whole read.
  DataTable Query(const std::u16string& sql) override {
    const CommandLimit::Run run(m_limit);
    SqliteCursor cursor(m_db, m_limit, Compile(sql), ValueForm::kAsRead);
    return ReadAll(cursor);
  }

  std::vector<DataField> Columns(const std::u16string& sql) override { return FieldsOf(Compile(sql).get()); }

  std::unique_ptr<ICursor> OpenCursor(const std::u16string& sql, ValueForm form) override {
    return std::make_unique<SqliteCursor>(m_db, m_limit, Compile(sql), form);
  }

  std::unique_ptr<IPreparedStatement> Prepare(const std::u16string& sql,
                                              const std::vector<DataField>& columns) override {
    std::vector<Affinity> affinities;
    for (const DataField& column : columns)
      affinities.push_back(column.affinity);
    return std::make_unique<SqliteStatement>(m_db, m_limit, Compile(sql), Compile(u"SELECT ?1"),
                                             std::move(affinities));
  }

  std::string Identity() const override { return m_identity; }

  void SetCommandTimeout(int seconds) override { m_limit.Set(seconds); }

  std::vector<std::u16string> TableNames() override {
    std::vector<std::u16string> names;
    for (const auto& row : Query(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                 u"'sqlite\\_%' ESCAPE '\\' "
                                 u"ORDER BY name")
                               .rows)
      names.push_back(ToText(row.at(0)));
    return names;
  }

 private:
  // Bounded as a statement is: reading the schema may wait for a lock.
  Statement Compile(const std::u16string& sql) {
    const std::string text = plat::Utf16ToUtf8(sql);
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const CommandLimit::Run run(m_limit);
    const int rc = sqlite3_prepare_v2(m_db, text.c_str(), static_cast<int>(text.size()), &raw, &tail);
    Statement statement(raw, &sqlite3_finalize);
    if (rc != SQLITE_OK)
      run.Fail(m_db, rc);
    if (!statement)
      throw DataError("no statement");
    if (tail && !plat::TrimBlanks(tail).empty() && plat::TrimBlanks(tail) != ";")
      throw DataError("one statement only");
    return statement;
  }

  sqlite3* m_db;
  const std::string m_identity;
  CommandLimit m_limit;
};

// The file by device and inode: two names of one file (hard links, symbolic links, "a/../b") are one
// database, whose locks the copy must not wait on.
std::string FileIdentity(sqlite3* db, const std::string& path) {
  const char* file = sqlite3_db_filename(db, "main");
  struct stat st {};
  if (::stat(file ? file : path.c_str(), &st) != 0)
    return "sqlite:" + std::string(file ? file : path);
  return "sqlite:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

}  // namespace

std::unique_ptr<IDataSource> OpenSqliteSource(const std::string& path, int openTimeoutSeconds) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : "cannot open the database";
    sqlite3_close_v2(db);
    throw DataError(message);
  }
  // The open's wait for another connection's lock is bounded by the open's time-out; the source's
  // own handler takes the statements' waits over.
  const std::chrono::milliseconds openWait = std::min<std::chrono::milliseconds>(
      kBusyTimeout, std::chrono::seconds(std::max(openTimeoutSeconds, 0)));
  sqlite3_busy_timeout(db, static_cast<int>(openWait.count()));
  // A double-quoted name is always a name: a missing column must fail, not read as a text literal.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // A file that is not a database fails here, not at the first query.
  if (const int checked = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
      checked != SQLITE_OK) {
    const std::string message =
        checked == SQLITE_BUSY
            ? "HYT00 the database stayed locked by another "
              "connection for the open's time-out of " +
                  std::to_string(std::chrono::ceil<std::chrono::seconds>(openWait).count()) + " seconds"
            : sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    throw DataError(message);
  }
  return std::make_unique<SqliteSource>(db, FileIdentity(db, path));
}

bool IsSqliteFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[16] = {};
  return in.read(header, sizeof header) &&
         std::string(header, sizeof header) == std::string("SQLite format 3\0", 16);
}

std::u16string SqliteVersion() {
  return plat::Utf8ToUtf16(sqlite3_libversion());
}

}  // namespace olvix
