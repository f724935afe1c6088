#pragma once
// The reference database of one local check run and its rules. Each exam kind's rule text (TBDUD231
// DSQ) is looked up and prepared once per connection and then run for every drug with the drug's
// values bound; the connection lives for one run only, so a component sync that replaces the reference
// database is seen by the next run.
//
// Every failure raises core::CppSQLite3Exception, whose message the checks log ("%s[%d]: %s"); a rule
// text that the template compiler refuses fails with code 1000 when it is run.
//
// The rule texts arrive with the reference data, so the rules never run unbounded: all the statements
// of one check (one ReferenceRules, from its Open on) share one budget, and each run of a statement has a
// budget of rows read (RuleBudget). A rule that stays just within a budget of its own would otherwise be
// run once per drug or per pair and hold the check, and the program with it, many times as long. The
// budget charges the rules' own work only: their virtual-machine steps, which do not change with the
// machine's load, and, as a bound far above any real check, the time spent inside their statements, so
// nothing else the check waits for (the main database, the service) counts against it.
//
// The budget is looked at every few instructions, and that bounds the time only while no one instruction
// runs long; but a function that reads or makes a large value (instr() over megabytes) is one
// instruction, which neither a progress handler nor an interrupt stops. So what one instruction may
// handle is bounded too: no text or blob of the rules, read from the database or made by them, is
// longer than kRuleValueBytes, no LIKE or GLOB pattern longer than kRuleLikePatternBytes, and trim(),
// ltrim() and rtrim() with characters of their own, whose work grows with the product of their
// arguments, stop past kRuleCallWork comparisons.
//
// Past the budget, or past what one instruction may handle, the statement under way fails with
// SQLITE_INTERRUPT (SQLITE_TOOBIG for a value too long), and so does every later one (OverBudget). That
// failure, a failed look-up of a rule text and a failure that shows the file itself is damaged (not a
// database, corrupt, unreadable) make the reference data unusable for the rest of the run (Unusable): no
// rule runs any more. A rule that is missing, or a rule text that is refused, stays a matter of its
// kind: that kind is skipped for the run (FindForRun), the others run.
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/CommonDb.h"
#include "core/store/CppSQLite3.h"
#include "platform/time/Clock.h"

struct sqlite3_stmt;

namespace check {

class RuleStatement;
class ReferenceRules;

// What the rules of one check may spend. Steps and time are the whole check's: the steps of all its
// statements (rule look-ups included) together, and the time spent inside them. Rows are counted per run
// of a statement, from its first step to its last row read.
// What one instruction of a rule may handle (see above): far above any text of the reference data, and
// small enough that the slowest built-in functions of SQLite over such values (instr(), replace(),
// LIKE, GLOB, json_patch()) end within about a second.
inline constexpr int kRuleValueBytes = 256 * 1024;
inline constexpr int kRuleLikePatternBytes = 1000;
inline constexpr int64_t kRuleCallWork = 50'000'000;

struct RuleBudget {
  int64_t steps = 100'000'000;  // virtual-machine instructions
  std::chrono::milliseconds time{20000};
  int64_t rows = 10'000;  // rows stepped to
};

// The rows of one run of a rule statement, read like a database cursor: by column position or name,
// NULL reading as an empty text or 0. Reading a column beyond the row's count raises "Invalid field
// index requested". The statement is made ready for its next run when the rows go away.
class RuleRows {
 public:
  RuleRows() = default;
  ~RuleRows();
  RuleRows(RuleRows&& other) noexcept;
  RuleRows& operator=(RuleRows&& other) noexcept;
  RuleRows(const RuleRows&) = delete;
  RuleRows& operator=(const RuleRows&) = delete;

  bool eof() const;
  void nextRow();
  int numFields() const;
  bool isNull(int field) const;
  // The stored bytes of the column (UTF-8 in the reference database); NULL gives "".
  std::string text(int field) const;
  // The column as a 64-bit float the database's way (a text is read by its numeric prefix); NULL gives 0.
  double real(int field) const;
  // Position of a column by its exact name; "Invalid field name requested" when there is none.
  int fieldIndex(std::string_view name) const;

 private:
  friend class RuleStatement;
  RuleRows(RuleStatement* owner, bool eof);
  void checkField(int field) const;
  void release();

  RuleStatement* m_owner = nullptr;
  bool m_eof = true;
  int64_t m_rows = 0;  // rows stepped to in this run
};

class RuleStatement {
 public:
  ~RuleStatement();
  RuleStatement(const RuleStatement&) = delete;
  RuleStatement& operator=(const RuleStatement&) = delete;

  // Binds the arguments (wire texts, CP949, bound as UTF-8) in order and steps to the first row. The
  // rule reads as many of them as its conversions ask for; fewer than that refuse the run. A value of a
  // conversion that stood outside quotes is bound as the number it reads as, when it reads as one. Only
  // one run of a statement may be open at a time.
  RuleRows Run(std::initializer_list<std::string_view> wireArguments);

  // The rule text as stored.
  const std::string& Text() const { return m_text; }

 private:
  friend class ReferenceRules;
  friend class RuleRows;
  RuleStatement(ReferenceRules& rules, core::CppSQLite3DB& db, std::string text)
      : m_rules(rules), m_db(db), m_text(std::move(text)) {}
  void Prepare();
  // Steps the statement; raises (through the rules, which judge the failure) on an error.
  bool Step();

  ReferenceRules& m_rules;
  core::CppSQLite3DB& m_db;
  std::string m_text;
  bool m_prepared = false;
  std::string m_failure;  // message of a refused or failed preparation, kept for every later run
  int m_failureCode = 0;
  int m_arguments = 0;
  std::vector<bool> m_bare;  // per argument: bound as a number when it reads as one
  sqlite3_stmt* m_stmt = nullptr;
  bool m_running = false;
};

class ReferenceRules {
 public:
  // `clock` measures the time of the budget (its tick count), read only while a statement of the rules
  // runs.
  explicit ReferenceRules(plat::Clock& clock = plat::SystemClock());
  ~ReferenceRules();
  ReferenceRules(const ReferenceRules&) = delete;
  ReferenceRules& operator=(const ReferenceRules&) = delete;

  // Opens the reference database read-only, never creating it; when that fails the packaged copy is
  // first put back in place, then the failure is raised. The budget starts here.
  void Open(const std::string& pathUtf8);
  bool IsOpen() const { return m_db.isOpen(); }
  core::CppSQLite3DB& Db() { return m_db; }

  // The rule of an exam kind ("SELECT DSQ FROM TBDUD231 WHERE EXM_KND_CD = ?"), or nullptr when the
  // table has none. Raises when the lookup itself fails.
  RuleStatement* Find(std::string_view kind);
  // Find for a check about to run with `arguments` values, prepared: nullptr when the check cannot run.
  // A kind without a rule text, or whose text cannot be prepared or asks for more values than its check
  // gives, is skipped: logged at level 2 (and counted as a failure) once a run, and its check goes on
  // as one that found nothing, so the other kinds still run. A lookup that fails, or a preparation that
  // meets damaged data, makes the reference data unusable (then its check answers false and the walk
  // ends).
  RuleStatement* FindForRun(std::string_view kind, int arguments);

  // Logs a failure of a kind's rule (refused, failed to run or to read) at level 2, the kind in front
  // of the message, and counts it. Once the reference data is unusable only the first such failure is
  // logged: every later one follows from it.
  void LogFailure(std::string_view kind, std::string_view message);
  int Failures() const { return m_failures; }
  // Logs at level 2, the same way, why a row did not apply (a patient helper could not compute its
  // date); not counted as a failure of the rule, but counted here.
  void LogNotApplicable(std::string_view kind, std::string_view message);
  int NotApplicable() const { return m_notApplicable; }

  // True once the reference data failed in a way no rule can run past (see above).
  bool Unusable() const { return m_unusable; }
  // True once the rules ran past the budget: the reference data is not known to be damaged, only too
  // costly to check against.
  bool OverBudget() const { return m_spent != Spent::Nothing; }
  // What a check or a question these rules could not answer returns: the unspecified failure (10001)
  // when the budget cut them short, else 11002, the reference data cannot be read.
  int UnusableAnswer() const;
  // The budget of the check: set before Open (which starts it).
  void SetBudget(const RuleBudget& budget) { m_budget = budget; }
  const RuleBudget& Budget() const { return m_budget; }

 private:
  friend class RuleStatement;
  friend class RuleRows;
  // Which part of the budget ran out.
  enum class Spent {
    Nothing,
    Steps,
    Time,
    Rows,
    Size  // a value, or the work of one function call, past what one instruction may handle
  };
  // The time from its making to its end is the rules' own work, charged to the budget.
  class Working {
   public:
    explicit Working(ReferenceRules& rules);
    ~Working();
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;

   private:
    ReferenceRules& m_rules;
  };
  // Before a statement's first step: raises when the budget ran out earlier.
  void BeginRun();
  // Records that the budget ran out, when it has; what ran out.
  Spent Watch();
  static int OnProgress(void* rules);
  // Records that a value or a call was too big for one instruction, when `code` says so.
  void NoteTooBig(int code);
  // Why the run stopped, for the log: which budget ran out.
  std::string SpentMessage() const;
  // Raises the failure `code` with `text`; one that shows the reference data unusable marks it so.
  [[noreturn]] void Raise(int code, std::string_view text);
  // Installs on the open connection the progress handler, the limits of one instruction and the
  // functions whose work is bounded.
  void WatchProgress();
  static void Log(std::string_view kind, std::string_view message);
  // Skips `kind` for the rest of the run, logging why the first time.
  void Skip(std::string_view kind, std::string_view message);

  core::CCommonDb m_db;
  // nullptr for a kind looked up without a rule. Statements are finalised before the connection closes.
  std::map<std::string, std::unique_ptr<RuleStatement>, std::less<>> m_rules;
  std::set<std::string, std::less<>> m_skipped;  // kinds skipped in this run (FindForRun)
  int m_failures = 0;
  int m_notApplicable = 0;
  bool m_unusable = false;
  bool m_unusableLogged = false;
  plat::Clock& m_clock;
  RuleBudget m_budget;
  int64_t m_progressCalls = 0;  // of every statement since Open
  uint64_t m_worked = 0;        // ms spent inside the rules' statements, but for the one running now
  uint64_t m_workStart = 0;     // tick count at which the running statement began
  int m_working = 0;            // depth of Working scopes
  Spent m_spent = Spent::Nothing;
};

// Opens `db` on the reference database at `pathUtf8` for one check or question (ReferenceRules::Open):
// 0, or, having logged the failure, what the check answers: while there is none yet (a new program
// folder before its first sync installed one) the sync is still to bring it, 12005 "동기화 수행중"; a
// file that is there and cannot be opened is the reference-data error, 11002.
int OpenReference(ReferenceRules& db, const std::string& pathUtf8);

}  // namespace check
