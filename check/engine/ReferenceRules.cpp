#include "check/engine/ReferenceRules.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "check/engine/CheckText.h"
#include "check/engine/RuleTemplate.h"
#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "net/updates/SyncClaim.h"

namespace check {
namespace {

using core::CppSQLite3Exception;
using core::CPPSQLITE_ERROR;

[[noreturn]] void Raise(int code, std::string_view text) {
  throw CppSQLite3Exception(code, text);
}

// Virtual-machine instructions between two calls of the progress handler: few, so that the budget is
// looked at again soon after an instruction that ran long (a function over a large value). Reading the
// clock every ten instructions makes a rule that only counts some quarter slower; a real check does not
// notice it.
constexpr int kProgressPeriod = 10;

// Failures that tell the reference data itself is unusable, not one rule.
bool IsDataFault(int code) {
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FORMAT:
    case SQLITE_INTERRUPT:
    case SQLITE_TOOBIG:
      return true;
    default:
      return false;
  }
}

// Why a rule text that reads more values than its check gives is refused.
std::string TooFewValues(int asked, int given) {
  return "Rule text refused: it asks for " + std::to_string(asked) + " values, " + std::to_string(given) +
         " given";
}

// The lookup of a kind's rule text, in the same template form as the rules themselves.
const std::string& LookupStatement() {
  static const std::string sql = CompileRuleTemplate("SELECT DSQ FROM TBDUD231 WHERE EXM_KND_CD = %Q;").sql;
  return sql;
}

// True when nothing but blanks, semicolons and comments follows the first statement.
bool NothingFollows(sqlite3* db, const char* tail) {
  while (tail != nullptr && *tail != '\0') {
    sqlite3_stmt* next = nullptr;
    const char* rest = nullptr;
    if (sqlite3_prepare_v2(db, tail, -1, &next, &rest) != SQLITE_OK)
      return false;
    if (next != nullptr) {
      sqlite3_finalize(next);
      return false;
    }
    if (rest == tail)
      break;
    tail = rest;
  }
  return true;
}

// What a check answers when the reference database at `pathUtf8` could not be opened (see
// OpenReference), having logged `why`.
int ReferenceNotOpened(const std::string& pathUtf8, std::string_view why) {
  // Missing is not damaged: no sync has installed reference data yet. Anything else at the path (a file
  // SQLite cannot open, a folder) is.
  struct stat st {};
  const bool missing = ::lstat(pathUtf8.c_str(), &st) != 0 && errno == ENOENT;
  // The answer's text says a sync is running; the log says whether one is.
  const char* what = !missing ? ""
                     : net::IsSyncRunning()
                         ? " (no reference database yet: the sync now running installs it)"
                         : " (no reference database yet, and no sync is running to install it: "
                           "start one from the tray's \"기준자료 동기화\" or the billing "
                           "program's SyncDB)";
  core::g_durLogger.Log(std::string(why) + what, nullptr, core::LOG_ERROR, 0);
  return missing ? core::rc::kStepRunning : core::rc::kRefDbError;
}

}  // namespace

// ---- RuleRows -----------------------------------------------------------------------------------

RuleRows::RuleRows(RuleStatement* owner, bool eof) : m_owner(owner), m_eof(eof) {}

RuleRows::~RuleRows() {
  release();
}

RuleRows::RuleRows(RuleRows&& other) noexcept
    : m_owner(other.m_owner), m_eof(other.m_eof), m_rows(other.m_rows) {
  other.m_owner = nullptr;
  other.m_eof = true;
}

RuleRows& RuleRows::operator=(RuleRows&& other) noexcept {
  if (this != &other) {
    release();
    m_owner = other.m_owner;
    m_eof = other.m_eof;
    m_rows = other.m_rows;
    other.m_owner = nullptr;
    other.m_eof = true;
  }
  return *this;
}

void RuleRows::release() {
  if (m_owner != nullptr) {
    sqlite3_reset(m_owner->m_stmt);
    sqlite3_clear_bindings(m_owner->m_stmt);
    m_owner->m_running = false;
  }
  m_owner = nullptr;
  m_eof = true;
}

bool RuleRows::eof() const {
  if (m_owner == nullptr)
    Raise(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
  return m_eof;
}

void RuleRows::nextRow() {
  if (m_owner == nullptr)
    Raise(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
  if (m_eof)
    return;  // stepping a finished statement would start it again
  m_eof = true;
  if (!m_owner->Step())
    return;
  ReferenceRules& rules = m_owner->m_rules;
  if (++m_rows > rules.m_budget.rows) {
    sqlite3_reset(m_owner->m_stmt);
    rules.m_spent = ReferenceRules::Spent::Rows;
    rules.Raise(SQLITE_INTERRUPT, rules.SpentMessage());
  }
  m_eof = false;
}

int RuleRows::numFields() const {
  if (m_owner == nullptr)
    Raise(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
  return sqlite3_column_count(m_owner->m_stmt);
}

void RuleRows::checkField(int field) const {
  if (field < 0 || field >= numFields())
    Raise(CPPSQLITE_ERROR, "Invalid field index requested");
  if (m_eof)
    Raise(CPPSQLITE_ERROR, "No current row");
}

bool RuleRows::isNull(int field) const {
  checkField(field);
  return sqlite3_column_type(m_owner->m_stmt, field) == SQLITE_NULL;
}

std::string RuleRows::text(int field) const {
  checkField(field);
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_owner->m_stmt, field));
  const int size = sqlite3_column_bytes(m_owner->m_stmt, field);
  return bytes != nullptr ? std::string(bytes, static_cast<size_t>(size)) : std::string();
}

double RuleRows::real(int field) const {
  checkField(field);
  return sqlite3_column_double(m_owner->m_stmt, field);
}

int RuleRows::fieldIndex(std::string_view name) const {
  const int fields = numFields();
  for (int i = 0; i < fields; ++i) {
    const char* column = sqlite3_column_name(m_owner->m_stmt, i);
    if (column != nullptr && name == column)
      return i;
  }
  Raise(CPPSQLITE_ERROR, "Invalid field name requested");
}

// ---- RuleStatement ------------------------------------------------------------------------------

RuleStatement::~RuleStatement() {
  sqlite3_finalize(m_stmt);
}

void RuleStatement::Prepare() {
  m_prepared = true;
  const CompiledRule rule = CompileRuleTemplate(m_text);
  if (!rule.ok()) {
    m_failureCode = CPPSQLITE_ERROR;
    m_failure = "Rule text refused: " + rule.refusal;
    return;
  }
  sqlite3* db = m_db.handle();
  if (db == nullptr) {
    m_failureCode = CPPSQLITE_ERROR;
    m_failure = "Database not open";
    return;
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db, rule.sql.c_str(), static_cast<int>(rule.sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  if (rc != SQLITE_OK) {
    m_failureCode = rc;
    m_failure = sqlite3_errmsg(db);
    return;
  }
  std::string refusal;
  if (stmt == nullptr)
    refusal = "Empty statement";
  else if (!NothingFollows(db, tail))
    refusal = "Only one statement is allowed";
  else if (!sqlite3_stmt_readonly(stmt))
    refusal = "Rule text refused: the statement writes";
  else if (sqlite3_bind_parameter_count(stmt) != rule.arguments)
    refusal = "Rule text refused: the text writes a parameter of its own";
  for (int i = 1; refusal.empty() && i <= rule.arguments; ++i) {
    const char* name = sqlite3_bind_parameter_name(stmt, i);
    if (name == nullptr || name != "?" + std::to_string(i))
      refusal = "Rule text refused: the text writes a parameter of its own";
  }
  if (!refusal.empty()) {
    sqlite3_finalize(stmt);
    m_failureCode = CPPSQLITE_ERROR;
    m_failure = refusal;
    return;
  }
  m_stmt = stmt;
  m_arguments = rule.arguments;
  m_bare = rule.bare;
}

bool RuleStatement::Step() {
  int rc = SQLITE_OK;
  {
    const ReferenceRules::Working working(m_rules);
    rc = sqlite3_step(m_stmt);
  }
  if (rc == SQLITE_ROW)
    return true;
  if (rc == SQLITE_DONE)
    return false;
  const std::string text = sqlite3_errmsg(m_db.handle());
  sqlite3_reset(m_stmt);
  m_rules.Raise(rc, text);
}

RuleRows RuleStatement::Run(std::initializer_list<std::string_view> wireArguments) {
  if (m_rules.m_unusable)
    Raise(SQLITE_INTERRUPT, "the reference data failed earlier in this run");
  m_rules.BeginRun();
  if (!m_prepared) {
    const ReferenceRules::Working working(m_rules);
    Prepare();
  }
  if (!m_failure.empty()) {
    if (IsDataFault(m_failureCode))
      m_rules.Raise(m_failureCode, m_failure);
    Raise(m_failureCode, m_failure);
  }
  if (m_running)
    Raise(CPPSQLITE_ERROR, "The rule statement is already running");
  if (static_cast<int>(wireArguments.size()) < m_arguments)
    Raise(CPPSQLITE_ERROR, TooFewValues(m_arguments, static_cast<int>(wireArguments.size())));
  int index = 1;
  for (const std::string_view argument : wireArguments) {
    if (index > m_arguments)
      break;
    const std::string value = FromWire(argument);
    int rc = SQLITE_OK;
    const auto number = m_bare[static_cast<size_t>(index - 1)] ? NumericLiteral(value) : std::nullopt;
    if (number && std::holds_alternative<int64_t>(*number))
      rc = sqlite3_bind_int64(m_stmt, index, std::get<int64_t>(*number));
    else if (number)
      rc = sqlite3_bind_double(m_stmt, index, std::get<double>(*number));
    else
      rc = sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
      sqlite3_clear_bindings(m_stmt);
      Raise(rc, sqlite3_errmsg(m_db.handle()));
    }
    ++index;
  }
  m_running = true;
  RuleRows rows(this, false);
  // A failed step releases the rows (reset and cleared) as the exception leaves.
  rows.m_eof = !Step();
  rows.m_rows = rows.m_eof ? 0 : 1;
  return rows;
}

// ---- ReferenceRules -----------------------------------------------------------------------------

ReferenceRules::ReferenceRules(plat::Clock& clock) : m_clock(clock) {}
ReferenceRules::~ReferenceRules() = default;

ReferenceRules::Working::Working(ReferenceRules& rules) : m_rules(rules) {
  if (m_rules.m_working++ == 0)
    m_rules.m_workStart = m_rules.m_clock.TickCount();
}

ReferenceRules::Working::~Working() {
  if (--m_rules.m_working == 0)
    m_rules.m_worked += m_rules.m_clock.TickCount() - m_rules.m_workStart;
}

void ReferenceRules::Open(const std::string& pathUtf8) {
  m_rules.clear();
  m_skipped.clear();
  m_unusable = false;
  m_unusableLogged = false;
  m_progressCalls = 0;
  m_worked = 0;
  m_spent = Spent::Nothing;
  m_db.setBusyTimeout(60000);
  m_db.OpenReference(pathUtf8);
  WatchProgress();
}

int OpenReference(ReferenceRules& db, const std::string& pathUtf8) {
  try {
    db.Open(pathUtf8);
    return 0;
  } catch (const core::CppSQLite3Exception& e) {
    return ReferenceNotOpened(pathUtf8, e.errorMessage());
  }
}

namespace {

// trim(), ltrim() and rtrim() with characters of their own: which ends they trim (1 the start, 2 the end).
struct TrimKind {
  const char* name;
  int ends;
};
constexpr TrimKind kTrims[] = {{"ltrim", 1}, {"rtrim", 2}, {"trim", 3}};

// One character of a trim() set as SQLite reads it: a lead byte and the continuation bytes after it.
const unsigned char* SkipCharacter(const unsigned char* z) {
  if (*z++ >= 0xc0) {
    while ((*z & 0xc0) == 0x80)
      ++z;
  }
  return z;
}

// The trim functions as SQLite has them, but for their work: SQLite's try every character of the set
// at every character they remove, so their time grows with the product of the two texts; these stop
// past kRuleCallWork tries.
void BoundedTrim(sqlite3_context* context, int, sqlite3_value** argv) {
  const auto& kind = *static_cast<const TrimKind*>(sqlite3_user_data(context));
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
    return;
  const unsigned char* in = sqlite3_value_text(argv[0]);
  if (in == nullptr)
    return;
  size_t size = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
  const unsigned char* set = sqlite3_value_text(argv[1]);
  if (set == nullptr)
    return;
  std::vector<std::string_view> characters;
  for (const unsigned char* z = set; *z != 0;) {
    const unsigned char* next = SkipCharacter(z);
    characters.emplace_back(reinterpret_cast<const char*>(z), static_cast<size_t>(next - z));
    z = next;
  }
  // The length of the first character of the set, in the set's order, found at the start or at the end
  // of what is left; 0 when there is none.
  int64_t work = 0;
  auto found = [&](bool atEnd) -> size_t {
    const std::string_view text(reinterpret_cast<const char*>(in), size);
    for (const std::string_view c : characters) {
      ++work;
      if (c.size() <= size && text.substr(atEnd ? size - c.size() : 0, c.size()) == c)
        return c.size();
    }
    return 0;
  };
  for (const bool atEnd : {false, true}) {
    if ((kind.ends & (atEnd ? 2 : 1)) == 0)
      continue;
    while (size > 0 && work <= kRuleCallWork) {
      const size_t length = found(atEnd);
      if (length == 0)
        break;
      if (!atEnd)
        in += length;
      size -= length;
    }
  }
  if (work > kRuleCallWork) {
    sqlite3_result_error(context, "trim() tried more characters than one call may", -1);
    sqlite3_result_error_code(context, SQLITE_TOOBIG);
    return;
  }
  sqlite3_result_text64(context, reinterpret_cast<const char*>(in), size, SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

void ReferenceRules::WatchProgress() {
  sqlite3* handle = m_db.handle();
  if (handle == nullptr)
    return;
  sqlite3_progress_handler(handle, kProgressPeriod, &ReferenceRules::OnProgress, this);
  sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kRuleValueBytes);
  sqlite3_limit(handle, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, kRuleLikePatternBytes);
  // The two-argument forms only: trim(X) trims blanks, in one pass.
  for (const TrimKind& kind : kTrims) {
    const int rc =
        sqlite3_create_function_v2(handle, kind.name, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   const_cast<TrimKind*>(&kind), &BoundedTrim, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
      check::Raise(rc, sqlite3_errmsg(handle));
  }
}

// Rules too costly to finish say nothing of the reference data's soundness.
int ReferenceRules::UnusableAnswer() const {
  return OverBudget() ? core::rc::kUnknownFailure : core::rc::kRefDbError;
}

ReferenceRules::Spent ReferenceRules::Watch() {
  if (m_spent != Spent::Nothing)
    return m_spent;
  const uint64_t worked = m_worked + (m_working > 0 ? m_clock.TickCount() - m_workStart : 0);
  if (m_progressCalls * kProgressPeriod > m_budget.steps)
    m_spent = Spent::Steps;
  else if (worked > static_cast<uint64_t>(m_budget.time.count()))
    m_spent = Spent::Time;
  return m_spent;
}

void ReferenceRules::BeginRun() {
  if (Watch() != Spent::Nothing)
    Raise(SQLITE_INTERRUPT, "interrupted");
}

// A value, or a function call's work, past what one instruction may handle is a matter of the budget:
// such rules are too costly to check against, and say nothing of the data's soundness.
void ReferenceRules::NoteTooBig(int code) {
  if ((code & 0xff) == SQLITE_TOOBIG && m_spent == Spent::Nothing)
    m_spent = Spent::Size;
}

int ReferenceRules::OnProgress(void* context) {
  auto* rules = static_cast<ReferenceRules*>(context);
  ++rules->m_progressCalls;
  return rules->Watch() != Spent::Nothing ? 1 : 0;
}

std::string ReferenceRules::SpentMessage() const {
  if (m_spent == Spent::Size)
    return "a value or a function call of the rules was past what one instruction may handle";
  if (m_spent == Spent::Steps)
    return "the local check ran past its budget of " + std::to_string(m_budget.steps) + " steps";
  if (m_spent == Spent::Rows)
    return "the rule statement read more than " + std::to_string(m_budget.rows) + " rows";
  return "the local check ran past its budget of " + std::to_string(m_budget.time.count()) + " ms";
}

void ReferenceRules::Raise(int code, std::string_view text) {
  if (!IsDataFault(code))
    check::Raise(code, text);
  m_unusable = true;
  NoteTooBig(code);
  if ((code & 0xff) == SQLITE_INTERRUPT && m_spent != Spent::Nothing)
    check::Raise(code, SpentMessage());
  check::Raise(code, text);
}

RuleStatement* ReferenceRules::Find(std::string_view kind) {
  if (const auto it = m_rules.find(kind); it != m_rules.end())
    return it->second.get();
  BeginRun();
  core::CppSQLite3Query query;
  {
    const Working working(*this);
    query = m_db.execQuery(LookupStatement(), {std::string(kind)});
  }
  std::unique_ptr<RuleStatement> rule;
  if (!query.eof())
    rule.reset(new RuleStatement(*this, m_db, query.getStringField(0)));
  RuleStatement* found = rule.get();
  m_rules.emplace(std::string(kind), std::move(rule));
  return found;
}

RuleStatement* ReferenceRules::FindForRun(std::string_view kind, int arguments) {
  if (m_unusable)
    return nullptr;
  RuleStatement* rule = nullptr;
  try {
    rule = Find(kind);
    if (rule != nullptr && !rule->m_prepared) {
      BeginRun();
      const Working working(*this);
      rule->Prepare();
    }
  } catch (const core::CppSQLite3Exception& e) {
    // A rule table that cannot be read is not a missing rule: nothing can be checked.
    m_unusable = true;
    NoteTooBig(e.errorCode());
    if ((e.errorCode() & 0xff) == SQLITE_INTERRUPT && m_spent != Spent::Nothing)
      LogFailure(kind, CppSQLite3Exception(e.errorCode(), SpentMessage()).errorMessage());
    else
      LogFailure(kind, e.errorMessage());
    return nullptr;
  }
  // Whatever keeps one kind's rule from running keeps it so for every drug: that kind is left out, the
  // others still run.
  if (rule == nullptr) {
    Skip(kind, "TBDUD231 has no rule text for this kind");
    return nullptr;
  }
  if (!rule->m_failure.empty()) {
    const CppSQLite3Exception failure(rule->m_failureCode, rule->m_failure);
    if (IsDataFault(rule->m_failureCode)) {
      m_unusable = true;
      NoteTooBig(rule->m_failureCode);
      LogFailure(kind, failure.errorMessage());
    } else {
      Skip(kind, failure.errorMessage());
    }
    return nullptr;
  }
  if (rule->m_arguments > arguments) {
    Skip(kind,
         CppSQLite3Exception(CPPSQLITE_ERROR, TooFewValues(rule->m_arguments, arguments)).errorMessage());
    return nullptr;
  }
  return rule;
}

void ReferenceRules::Skip(std::string_view kind, std::string_view message) {
  if (m_skipped.emplace(kind).second)
    LogFailure(kind, message);
}

void ReferenceRules::LogFailure(std::string_view kind, std::string_view message) {
  ++m_failures;
  if (m_unusable) {
    if (m_unusableLogged)
      return;
    m_unusableLogged = true;
  }
  Log(kind, message);
}

void ReferenceRules::LogNotApplicable(std::string_view kind, std::string_view message) {
  ++m_notApplicable;
  Log(kind, message);
}

void ReferenceRules::Log(std::string_view kind, std::string_view message) {
  core::g_durLogger.Log("[" + std::string(kind) + "] " + std::string(message), nullptr, core::LOG_ERROR, 0);
}

}  // namespace check
