#pragma once
// The reason rules a result window applies, apart from its widgets: the window's own copies of the
// findings with their rows and exclusion entries, how a picked code or a typed text becomes a
// finding's reason (RS_CD, RS_TXT) and reaches like findings, the batch reason, the inpatient code R,
// the previous reasons stored for the patient, and whether the user may confirm. A window feeds the
// user's actions in, shows Controls() and the cell texts afterwards, and acts on the events.
//
// ReasonSession holds what both result windows share; each window has its own session over it:
// StdReasonSession for the standard window (a result grid with a reason-code list per row and a
// detail grid) and OlderReasonSession for the older window (a list with one code combo and one reason
// edit for the current row). Questions go through the reason prompt (a meaningless typed text) and
// ui::Messages() (notices, OK/Cancel boxes). Reason texts are judged on the wide text, stored in the
// findings as CP949, remembered in DUR_AC as UTF-8, and never logged.
//
// Runs on the user-interface thread. The findings and rows are walked under g_csResultList, which is
// never held across a question, so the standard window's worker may read and fill rows meanwhile.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/hosts/ReasonPrompt.h"
#include "check/records/CheckResults.h"
#include "core/reasons/ReasonEntry.h"
#include "core/reasons/ReasonInfo.h"
#include "core/reasons/RecentReasonBook.h"
#include "platform/time/Clock.h"
#include "results/rules/ResultRows.h"

namespace results {

// What the check path hands a result window.
struct ReasonSessionInputs {
  check::C점검결과모음* requestResults = nullptr;  // copied at opening, replaced on confirmation
  int prscClass = 0;                               // the prescription class code as a number
  bool noReasons = false;                          // a test check: no reasons, confirming cancels
  std::u16string juminNo;                          // the patient, key of the stored previous reasons
  std::u16string licenceNo;                        // the prescriber, key of the stored previous reasons
};

struct CheckBoxState {
  bool visible = true;
  bool enabled = true;
  bool checked = false;
};

// The controls the rules set. The three check boxes are, in the standard window and the older one:
// batch reason 1120 / 1119, inpatient code R 1138 / 1120, previous reasons 1137 / 1121.
struct ReasonControls {
  bool sendVisible = true;  // button 1
  bool sendEnabled = true;
  CheckBoxState batch;
  CheckBoxState codeR{false, true, false};  // hidden until a row offers it
  CheckBoxState previous;
  // Older window: the reason-code combo 1026 (items "code:text", then "Text입력") and edit 1027.
  std::vector<std::u16string> comboItems;
  int comboSelection = -1;
  bool comboEnabled = false;
  std::u16string editText;
  bool editEnabled = false;
  // Standard window: the detail grid's reason rows (7 code, 8 text); highlighted for a typed reason.
  std::u16string detailCode;
  std::u16string detailText;
  bool detailHighlighted = false;
};

// One-off requests to the window, gathered until TakeEvents.
struct ReasonSessionEvents {
  int moveToRow = -1;            // make this row current and scroll it into view (a missing reason)
  bool clearTextSoon = false;    // standard: run ClearRefusedText shortly (a refused typed text)
  bool focusEdit = false;        // older: the reason edit takes the focus
  bool hideSuggestions = false;  // older: the suggestion pop-up is emptied and hidden
  int detailRow = -1;            // the detail view shows this row (again)
  // Standard: the refusal box of a forbidden finding, shown once the window shows the row's details.
  std::u16string refusal;
};

enum class ConfirmResult {
  kStay,       // the window stays open
  kConfirmed,  // IDOK: the caller's findings were replaced
  kCancelled,  // IDCANCEL
};

// ApplyReason's results.
enum ApplyResult : int {
  kApplied = 0,            // applied, or nothing to apply
  kNoCodeSelected = 1,     // older: no item selected in the code combo
  kTextMissing = 2,        // code "T" with an empty text
  kCorrectText = 3,        // a meaningless text the user chose to correct
  kAppliedAsKeptText = 4,  // standard: a meaningless text the user kept: applied with code "U"
  kUnsendableText = 5      // the text holds characters CP949 cannot carry: the user was told, nothing
                           // applied (sent, they would arrive as '?')
};

class ReasonSession {
 public:
  struct Services {
    check::ReasonPrompt* prompt = nullptr;  // null: the installed one (check::GetReasonPrompt)
    std::string localDbPath;                // tarvenix.db; empty: from the settings
    std::string refDbPath;                  // m.db for the reason codes; empty: from the settings
    const plat::Clock* clock = nullptr;     // null: the system clock
  };

  // The texts of the result columns the rules read.
  enum Column : int {
    kKindColumn = 2,
    kMessageColumn = 3,
    kCodeColumn = 6,
    kTextColumn = 7
  };

  virtual ~ReasonSession();
  ReasonSession(const ReasonSession&) = delete;
  ReasonSession& operator=(const ReasonSession&) = delete;

  // Opening: copies the caller's findings (a copy has no result number and no code R), builds the
  // rows and the exclusion entries, trims the reason stores.
  virtual void Open();

  // --- State -----------------------------------------------------------------------------------
  int RowCount() const;
  check::C점검결과* FindResult(int row);
  int CurrentRow() const { return m_nCurRow; }
  const ReasonControls& Controls() const { return m_controls; }
  ReasonSessionEvents TakeEvents();
  // The text of column 2 ("구분"), 3 (message), 6 (reason code) or 7 (reason text) of a row.
  std::u16string Cell(int row, int column) const;
  // A row copied out and stored back whole, under the lock (the worker fills the reason codes so).
  ResultRow CopyRow(int row) const;
  void StoreRow(int row, const ResultRow& value);
  const std::vector<core::ReasonEntry>& Entries() const { return m_entries; }
  // The row's exclusion check box; stored only on confirmation.
  void SetExcluded(int row, bool excluded);
  const core::C사유정보목록& PreviousReasons() const { return m_prevReasons; }
  const std::u16string& BatchText() const { return m_strBatchText; }
  // True while a grade-"B" finding has no reason (no text, and no code or only "T").
  bool HasMissingReason() const;
  // The recently used reasons that the window suggests and the rules remember typed texts in.
  core::RecentReasonBook& RecentReasons() { return m_recent; }

  // --- The user's actions, as the window's flavour takes them --------------------------------------
  // The reason the user left for the current row.
  virtual int ApplyReason() = 0;
  // Button 1.
  virtual ConfirmResult Confirm();
  virtual void BatchReasonClicked(bool checked) = 0;
  virtual void UpdateBatchAvailability() = 0;
  virtual void ReasonCodeRClicked(bool checked) = 0;
  void PreviousReasonsClicked(bool checked);

 protected:
  struct PrevKey {
    std::u16string examKind, reasonCode, drugA, ingredientA, drugB, ingredientB;
  };
  struct Row {
    ResultRow row;
    std::u16string cells[8];  // the standard grid's cell texts (the older list reads the finding)
  };
  // How the batch box ended (ClickBatch).
  enum class BatchOutcome {
    kRefused,      // no text, or one that cannot be sent: the box is unticked
    kMeaningless,  // a meaningless text: the user was told, the box is unticked
    kDeclined,     // the user cancelled the notice: the box is unticked
    kApplied,      // the text went to the open rows
    kTakenBack     // unticked: the batch text left the rows it went to
  };

  ReasonSession(ReasonSessionInputs inputs, Services services);

  Row* RowAt(int row);
  const Row* RowAt(int row) const;

  // --- How the flavour shows a row's reason ---------------------------------------------------------
  virtual std::u16string CodeCell(const Row& row) const = 0;
  virtual std::u16string TextCell(const Row& row) const = 0;
  // Columns 0, 1, 4 and 5 of a row, as the window keeps them.
  virtual std::u16string OtherCell(const Row& row, int column) const;
  // Whether the row shows a reason, so that a like row's reason leaves it alone.
  virtual bool ShowsReason(const Row& row) const = 0;
  // The finding of `row` takes a reason (the standard window shows the code in its cell at once).
  virtual void WriteReason(Row& row, const std::string& code, const std::string& text);
  // The code a finding goes back to when the reason it was given is taken back.
  virtual std::string ClearedCode() const = 0;

  // --- Confirmation ------------------------------------------------------------------------------
  // Applies what the user typed and has not applied yet; false keeps the window open (the text is to
  // be corrected or cannot be sent).
  virtual bool TakePendingInput() = 0;
  // Button 1 found `row` without a reason; the user has been told.
  virtual void ShowMissingReason(int row);
  static bool IsRefusedText(int applied) { return applied == kCorrectText || applied == kUnsendableText; }
  // The first grade-"B" finding without a reason, or -1.
  int FirstMissingReason() const;
  bool ResultsHaveGradeC() const;
  void NormaliseAndReplace();
  void StoreExclusionsAndForgetPrevious();

  // --- Reasons -----------------------------------------------------------------------------------
  // Asks about a meaningless typed text; the prompt's answer.
  int AskAboutText(const std::u16string& text);
  // The text as it may travel: cut to the service's limit. False, and the user told, when it holds
  // characters CP949 cannot carry.
  bool MakeSendable(std::u16string& text);
  // The reason goes to the like rows of `current` that show none yet (or, once a previous reason is in
  // play, to the rows of the same key); the rows changed.
  std::vector<int> SetReasonOnLikeRows(int current, const std::string& code, const std::string& text);
  bool SameKey(const check::C점검결과& result, bool withCode) const;
  void RememberText(const std::u16string& text);

  // --- Batch reason ------------------------------------------------------------------------------
  // The box ticked (with `text`, the reason shown for the current row) or unticked.
  BatchOutcome ClickBatch(bool checked, std::u16string text);
  // The batch text to the open rows (on), or back out of the rows that hold it (off).
  virtual void ApplyBatchReason(bool on) = 0;
  // More distinct messages among the findings that may take a reason than one would type singly.
  bool ManyReasonMessages() const;

  // --- Reason code R -----------------------------------------------------------------------------
  // The row's finding, when an inpatient prescription lets code R reach it.
  check::C점검결과* CodeRTarget(int row);
  bool OffersCodeR(const check::C점검결과& result) const;
  // The first R item of TBDUD201, or none.
  bool LoadCodeR(ReasonCodeItem& item) const;
  // The rows whose finding has the kind, message and grade of `current`'s.
  std::vector<int> CodeRRows(int current) const;
  // Code R replaces an applied previous reason: the user is asked first. False when declined (the
  // box is unticked); else the previous reason is gone.
  bool DropPreviousForCodeR(const char16_t* question);

  // --- Previous reasons --------------------------------------------------------------------------
  void LookUpPreviousReason(check::C점검결과* result);
  void MatchPreviousReason();
  // The box unticked: the previous reason leaves its rows.
  virtual void TakeBackPreviousReason() = 0;
  // A stored reason offered for the current row: false, with nothing applied, when the row does not
  // offer its code.
  virtual bool ApplyStoredReason(const std::u16string& code, const std::u16string& text) = 0;
  // Forgets the applied previous reason and takes it back from its rows.
  virtual void ClearPreviousReason();

  ReasonSessionInputs m_in;
  check::ReasonPrompt* m_prompt;
  std::string m_localDb;
  std::string m_refDb;
  const plat::Clock& m_clock;
  core::RecentReasonBook m_recent;

  check::CVioList m_results;
  std::vector<Row> m_rows;
  std::vector<core::ReasonEntry> m_entries;
  ReasonControls m_controls;
  ReasonSessionEvents m_events;

  int m_nCurRow = -1;
  std::u16string m_strReasonText;
  std::u16string m_strBatchText;

  PrevKey m_prevKey;
  core::C사유정보목록 m_prevReasons;
  core::C사유정보목록::Position m_posPrevReason;
  bool m_bPrevMatched = false;
  bool m_bPrevApplied = false;
  bool m_bPrevNoticeShown = false;
};

// "'" + text + "'를 입력하셨습니다.", the text cut to its first 10 characters and "..." when longer.
std::u16string QuotedReasonText(std::u16string_view text);
// True for the verdicts of ValidateReasonText that mean "no meaning": 13 to 19 and 24.
bool IsMeaninglessVerdict(int verdict);

}  // namespace results
