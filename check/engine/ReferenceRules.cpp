#include "check/engine/ReferenceRules.h"

#include <sqlite3.h>

#include "check/engine/CheckText.h"
#include "check/engine/RuleTemplate.h"
#include "core/logs/DurLogger.h"

namespace check {
namespace {

using core::CppSQLite3Exception;
using core::CPPSQLITE_ERROR;

[[noreturn]] void Raise(int code, std::string_view text) {
  throw CppSQLite3Exception(code, text);
}

// Virtual-machine instructions between two calls of the progress handler.
constexpr int kProgressPeriod = 1000;

// Failures that tell the reference data itself is unusable, not one rule.
bool IsDataFault(int code) {
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FORMAT:
    case SQLITE_INTERRUPT:
      return true;
    default:
      return false;
  }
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

}  // namespace

// ---- RuleRows -----------------------------------------------------------------------------------

RuleRows::RuleRows(RuleStatement* owner, bool eof) : owner_(owner), eof_(eof) {}

RuleRows::~RuleRows() {
  release();
}

RuleRows::RuleRows(RuleRows&& other) noexcept : owner_(other.owner_), eof_(other.eof_), rows_(other.rows_) {
  other.owner_ = nullptr;
  other.eof_ = true;
}

RuleRows& RuleRows::operator=(RuleRows&& other) noexcept {
  if (this != &other) {
    release();
    owner_ = other.owner_;
    eof_ = other.eof_;
    rows_ = other.rows_;
    other.owner_ = nullptr;
    other.eof_ = true;
  }
  return *this;
}

void RuleRows::release() {
  if (owner_ != nullptr) {
    sqlite3_reset(owner_->stmt_);
    sqlite3_clear_bindings(owner_->stmt_);
    owner_->running_ = false;
  }
  owner_ = nullptr;
  eof_ = true;
}

bool RuleRows::eof() const {
  if (owner_ == nullptr)
    Raise(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
  return eof_;
}

void RuleRows::nextRow() {
  if (owner_ == nullptr)
    Raise(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
  if (eof_)
    return;  // stepping a finished statement would start it again
  eof_ = true;
  if (!owner_->Step())
    return;
  ReferenceRules& rules = owner_->rules_;
  if (++rows_ > rules.budget_.rows) {
    sqlite3_reset(owner_->stmt_);
    rules.spent_ = ReferenceRules::Spent::Rows;
    rules.Raise(SQLITE_INTERRUPT, rules.SpentMessage());
  }
  eof_ = false;
}

int RuleRows::numFields() const {
  if (owner_ == nullptr)
    Raise(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
  return sqlite3_column_count(owner_->stmt_);
}

void RuleRows::checkField(int field) const {
  if (field < 0 || field >= numFields())
    Raise(CPPSQLITE_ERROR, "Invalid field index requested");
  if (eof_)
    Raise(CPPSQLITE_ERROR, "No current row");
}

bool RuleRows::isNull(int field) const {
  checkField(field);
  return sqlite3_column_type(owner_->stmt_, field) == SQLITE_NULL;
}

std::string RuleRows::text(int field) const {
  checkField(field);
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(owner_->stmt_, field));
  const int size = sqlite3_column_bytes(owner_->stmt_, field);
  return bytes != nullptr ? std::string(bytes, static_cast<size_t>(size)) : std::string();
}

double RuleRows::real(int field) const {
  checkField(field);
  return sqlite3_column_double(owner_->stmt_, field);
}

int RuleRows::fieldIndex(std::string_view name) const {
  const int fields = numFields();
  for (int i = 0; i < fields; ++i) {
    const char* column = sqlite3_column_name(owner_->stmt_, i);
    if (column != nullptr && name == column)
      return i;
  }
  Raise(CPPSQLITE_ERROR, "Invalid field name requested");
}

// ---- RuleStatement ------------------------------------------------------------------------------

RuleStatement::~RuleStatement() {
  sqlite3_finalize(stmt_);
}

void RuleStatement::Prepare() {
  prepared_ = true;
  const CompiledRule rule = CompileRuleTemplate(text_);
  if (!rule.ok()) {
    failureCode_ = CPPSQLITE_ERROR;
    failure_ = "Rule text refused: " + rule.refusal;
    return;
  }
  sqlite3* db = db_.handle();
  if (db == nullptr) {
    failureCode_ = CPPSQLITE_ERROR;
    failure_ = "Database not open";
    return;
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db, rule.sql.c_str(), static_cast<int>(rule.sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  if (rc != SQLITE_OK) {
    failureCode_ = rc;
    failure_ = sqlite3_errmsg(db);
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
    failureCode_ = CPPSQLITE_ERROR;
    failure_ = refusal;
    return;
  }
  stmt_ = stmt;
  arguments_ = rule.arguments;
  bare_ = rule.bare;
}

bool RuleStatement::Step() {
  int rc = SQLITE_OK;
  {
    const ReferenceRules::Working working(rules_);
    rc = sqlite3_step(stmt_);
  }
  if (rc == SQLITE_ROW)
    return true;
  if (rc == SQLITE_DONE)
    return false;
  const std::string text = sqlite3_errmsg(db_.handle());
  sqlite3_reset(stmt_);
  rules_.Raise(rc, text);
}

RuleRows RuleStatement::Run(std::initializer_list<std::string_view> wireArguments) {
  if (rules_.unusable_)
    Raise(SQLITE_INTERRUPT, "the reference data failed earlier in this run");
  rules_.BeginRun();
  if (!prepared_) {
    const ReferenceRules::Working working(rules_);
    Prepare();
  }
  if (!failure_.empty()) {
    if (IsDataFault(failureCode_))
      rules_.Raise(failureCode_, failure_);
    Raise(failureCode_, failure_);
  }
  if (running_)
    Raise(CPPSQLITE_ERROR, "The rule statement is already running");
  if (static_cast<int>(wireArguments.size()) < arguments_)
    Raise(CPPSQLITE_ERROR, "Rule text refused: it asks for " + std::to_string(arguments_) + " values, " +
                               std::to_string(wireArguments.size()) + " given");
  int index = 1;
  for (const std::string_view argument : wireArguments) {
    if (index > arguments_)
      break;
    const std::string value = FromWire(argument);
    int rc = SQLITE_OK;
    const auto number = bare_[static_cast<size_t>(index - 1)] ? NumericLiteral(value) : std::nullopt;
    if (number && std::holds_alternative<int64_t>(*number))
      rc = sqlite3_bind_int64(stmt_, index, std::get<int64_t>(*number));
    else if (number)
      rc = sqlite3_bind_double(stmt_, index, std::get<double>(*number));
    else
      rc = sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
      sqlite3_clear_bindings(stmt_);
      Raise(rc, sqlite3_errmsg(db_.handle()));
    }
    ++index;
  }
  running_ = true;
  RuleRows rows(this, false);
  // A failed step releases the rows (reset and cleared) as the exception leaves.
  rows.eof_ = !Step();
  rows.rows_ = rows.eof_ ? 0 : 1;
  return rows;
}

// ---- ReferenceRules -----------------------------------------------------------------------------

ReferenceRules::ReferenceRules(plat::Clock& clock) : clock_(clock) {}
ReferenceRules::~ReferenceRules() = default;

ReferenceRules::Working::Working(ReferenceRules& rules) : rules_(rules) {
  if (rules_.working_++ == 0)
    rules_.workStart_ = rules_.clock_.TickCount();
}

ReferenceRules::Working::~Working() {
  if (--rules_.working_ == 0)
    rules_.worked_ += rules_.clock_.TickCount() - rules_.workStart_;
}

void ReferenceRules::Open(const std::string& pathUtf8) {
  rules_.clear();
  unusable_ = false;
  unusableLogged_ = false;
  progressCalls_ = 0;
  worked_ = 0;
  spent_ = Spent::Nothing;
  db_.setBusyTimeout(60000);
  db_.OpenReference(pathUtf8);
  WatchProgress();
}

void ReferenceRules::WatchProgress() {
  if (sqlite3* handle = db_.handle())
    sqlite3_progress_handler(handle, kProgressPeriod, &ReferenceRules::OnProgress, this);
}

ReferenceRules::Spent ReferenceRules::Watch() {
  if (spent_ != Spent::Nothing)
    return spent_;
  const uint64_t worked = worked_ + (working_ > 0 ? clock_.TickCount() - workStart_ : 0);
  if (progressCalls_ * kProgressPeriod > budget_.steps)
    spent_ = Spent::Steps;
  else if (worked > static_cast<uint64_t>(budget_.time.count()))
    spent_ = Spent::Time;
  return spent_;
}

void ReferenceRules::BeginRun() {
  if (Watch() != Spent::Nothing)
    Raise(SQLITE_INTERRUPT, "interrupted");
}

int ReferenceRules::OnProgress(void* context) {
  auto* rules = static_cast<ReferenceRules*>(context);
  ++rules->progressCalls_;
  return rules->Watch() != Spent::Nothing ? 1 : 0;
}

std::string ReferenceRules::SpentMessage() const {
  if (spent_ == Spent::Steps)
    return "the local check ran past its budget of " + std::to_string(budget_.steps) + " steps";
  if (spent_ == Spent::Rows)
    return "the rule statement read more than " + std::to_string(budget_.rows) + " rows";
  return "the local check ran past its budget of " + std::to_string(budget_.time.count()) + " ms";
}

void ReferenceRules::Raise(int code, std::string_view text) {
  if (!IsDataFault(code))
    check::Raise(code, text);
  unusable_ = true;
  if ((code & 0xff) == SQLITE_INTERRUPT && spent_ != Spent::Nothing)
    check::Raise(code, SpentMessage());
  check::Raise(code, text);
}

RuleStatement* ReferenceRules::Find(std::string_view kind) {
  if (const auto it = rules_.find(kind); it != rules_.end())
    return it->second.get();
  BeginRun();
  core::CppSQLite3Query query;
  {
    const Working working(*this);
    query = db_.execQuery(LookupStatement(), {std::string(kind)});
  }
  std::unique_ptr<RuleStatement> rule;
  if (!query.eof())
    rule.reset(new RuleStatement(*this, db_, query.getStringField(0)));
  RuleStatement* found = rule.get();
  rules_.emplace(std::string(kind), std::move(rule));
  return found;
}

RuleStatement* ReferenceRules::FindForRun(std::string_view kind) {
  if (unusable_)
    return nullptr;
  try {
    return Find(kind);
  } catch (const core::CppSQLite3Exception& e) {
    // A rule table that cannot be read is not a missing rule: nothing can be checked.
    unusable_ = true;
    if ((e.errorCode() & 0xff) == SQLITE_INTERRUPT && spent_ != Spent::Nothing)
      LogFailure(kind, CppSQLite3Exception(e.errorCode(), SpentMessage()).errorMessage());
    else
      LogFailure(kind, e.errorMessage());
    return nullptr;
  }
}

void ReferenceRules::LogFailure(std::string_view kind, std::string_view message) {
  ++failures_;
  if (unusable_) {
    if (unusableLogged_)
      return;
    unusableLogged_ = true;
  }
  Log(kind, message);
}

void ReferenceRules::LogNotApplicable(std::string_view kind, std::string_view message) {
  ++notApplicable_;
  Log(kind, message);
}

void ReferenceRules::Log(std::string_view kind, std::string_view message) {
  core::g_durLogger.Log("[" + std::string(kind) + "] " + std::string(message), nullptr, core::LOG_ERROR, 0);
}

}  // namespace check
