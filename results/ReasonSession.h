#pragma once
// The reason rules of a result window, apart from its widgets: the window's own copies of the
// findings with their rows and exclusion entries, how a picked code or a typed text becomes a
// finding's reason (RS_CD, RS_TXT) and reaches like findings, the batch reason, the inpatient code R,
// the previous reasons stored for the patient, and whether the user may confirm. A window feeds the
// user's actions in, shows Controls() and the cell texts afterwards, and acts on the events.
//
// Two flavours share the rules with small differences: the standard window (a result grid with a
// reason-code list per row and a detail grid) and the older window (a list with one code combo and
// one reason edit for the current row). Questions go through the reason prompt (a meaningless typed
// text) and ui::Messages() (notices, OK/Cancel boxes). Reason texts are judged on the wide text,
// stored in the findings as CP949, remembered in DUR_AC as UTF-8, and never logged.
//
// Runs on the user-interface thread. The findings and rows are walked under g_csResultList, which is
// never held across a question, so the standard window's worker may read and fill rows meanwhile.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/CheckResults.h"
#include "check/ReasonPrompt.h"
#include "core/ReasonEntry.h"
#include "core/ReasonInfo.h"
#include "platform/Clock.h"
#include "results/ResultRows.h"

namespace results {

enum class ResultWindowFlavour {
  kStandard,
  kOlder
};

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

// AcceptReason's outcomes (older window).
enum AcceptOutcome : int {
  kAcceptCorrect = 1,     // row change: the user corrects the text of the row being left
  kAcceptNotApplied = 2,  // nothing applied
  kAcceptMissing = 3,     // applied, but a grade-"B" finding still lacks a reason
  kAcceptApplied = 4,     // row change: applied and nothing is missing
  kAcceptConfirmed = 5,   // confirming: the caller's findings were replaced (IDOK)
  kAcceptRefused = 6,     // confirming: applied, but a grade-"C" finding forbids confirmation
};

enum class AcceptMode {
  kRowChange,
  kConfirming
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

  ReasonSession(ResultWindowFlavour flavour, ReasonSessionInputs inputs, Services services);
  ~ReasonSession();
  ReasonSession(const ReasonSession&) = delete;
  ReasonSession& operator=(const ReasonSession&) = delete;

  // Opening: copies the caller's findings (a copy has no result number and no code R), builds the
  // rows and the exclusion entries, trims the reason stores; the older window makes row 0 current.
  void Open();

  // --- State -----------------------------------------------------------------------------------
  ResultWindowFlavour Flavour() const { return m_flavour; }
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

  // --- Standard window ---------------------------------------------------------------------------
  // The result grid's current row changed (listsReady: its reason-code lists have just been filled).
  void RowChanged(int row, bool listsReady);
  // A row's code was picked again: it becomes current and its stored reason is applied anew.
  void RowSelected(int row);
  void SetCurrentReason(std::u16string code, std::u16string text);
  int ApplyReason();
  int ApplyRowReason(check::C점검결과* result);
  // A reason text was typed in the result grid's row, or in the detail grid.
  void ReasonEdited(int row);
  void DetailReasonEdited(int row, const std::u16string& text);
  // After clearTextSoon: the refused text leaves the row it was typed in (whichever row is current
  // by then) and the detail grid when it still shows that row; a text typed there since stays. The
  // row cleared, or -1.
  int ClearRefusedText();
  // The detail grid's reason rows (7 code, 8 text) as the user left them; the window reads them back
  // before every rule, since the detail grid's own picks and edits change them too.
  void SetDetailRows(std::u16string code, std::u16string text, bool highlighted);
  // The grids disable the batch reason when a listed code is picked (and a message may enable it).
  void SetBatchEnabled(bool enabled);
  // Columns 6 and 7 of the row drawn again from its codes and finding (a coded row takes its code's
  // text as its reason text).
  void RedrawReasonCells(int row);
  void SetCell(int row, int column, std::u16string text);

  // --- Older window ------------------------------------------------------------------------------
  // A click on a row of the list: the row becomes the clicked row (the one code R is applied to) and
  // is made current.
  void ClickResult(int row);
  // Makes a row current.
  void SelectResult(int row);
  // The reason edit's text as the user left it (the window reads it back before every rule).
  void SetEditText(std::u16string text);
  // An item of the code combo was picked (-1: none).
  void ReasonCodeChanged(int index);
  AcceptOutcome AcceptReason(AcceptMode mode);
  bool HasMissingReason() const;

  // --- Both ------------------------------------------------------------------------------------
  // Button 1.
  ConfirmResult Confirm();
  void BatchReasonClicked(bool checked);
  void UpdateBatchAvailability();
  void ReasonCodeRClicked(bool checked);
  void ApplyReasonCodeR();
  void PreviousReasonsClicked(bool checked);
  void ClearPreviousReason();
  // Standard: the current row's reason from its last offered code.
  void RestoreRowReason();

 private:
  struct PrevKey {
    std::u16string examKind, reasonCode, drugA, ingredientA, drugB, ingredientB;
  };
  struct Row {
    ResultRow row;
    std::u16string cells[8];  // standard window: the grid's cell texts
  };

  bool Standard() const { return m_flavour == ResultWindowFlavour::kStandard; }
  Row* RowAt(int row);
  const Row* RowAt(int row) const;
  int RowOf(const check::C점검결과* result) const;
  std::u16string CodeCell(const Row& row) const;
  std::u16string TextCell(const Row& row) const;

  // Asks about a meaningless typed text; the prompt's answer.
  int AskAboutText(const std::u16string& text);
  // The text as it may travel: cut to the service's limit. False, and the user told, when it holds
  // characters CP949 cannot carry.
  bool MakeSendable(std::u16string& text);
  // Standard: applies the reason the row shows (its code, the text of its text cell); a text refused
  // (corrected or unsendable) leaves the finding at once and the row's cell shortly.
  int ApplyShownRowReason(int row, std::u16string text);
  std::u16string ShownText(int row) const;
  void RefuseRowText(int row, const std::u16string& shown);
  bool ResultsHaveGradeC() const;
  void SetReasonOnLikeRows(int current, const std::string& code, const std::string& text);
  bool SameKey(const check::C점검결과& result, bool withCode) const;
  void RememberText(const std::u16string& text);
  void NormaliseAndReplace();
  void StoreExclusionsAndForgetPrevious();

  // Older window.
  int ApplyReasonOlder();
  void ShowDetailReason(check::C점검결과* result, bool reselected);
  void LoadRowKey(check::C점검결과* result);
  std::u16string ComboCode() const;
  // Standard window.
  int ApplyReasonStandard();
  void LookUpPreviousReason(check::C점검결과* result);
  // The first R item of TBDUD201, or none.
  bool LoadCodeR(ReasonCodeItem& item) const;

  void UpdateBatchAvailabilityStandard();
  void UpdateBatchAvailabilityOlder();
  void ApplyBatchReason(bool on);
  void MatchPreviousReason();

  ResultWindowFlavour m_flavour;
  ReasonSessionInputs m_in;
  check::ReasonPrompt* m_prompt;
  std::string m_localDb;
  std::string m_refDb;
  const plat::Clock& m_clock;

  check::CVioList m_results;
  std::vector<Row> m_rows;
  std::vector<core::ReasonEntry> m_entries;
  ReasonControls m_controls;
  ReasonSessionEvents m_events;

  int m_nCurRow = -1;
  int m_nClickedRow = 0;
  std::u16string m_strReasonCode;
  std::u16string m_strReasonText;
  std::u16string m_strBatchText;
  std::u16string m_strRowText;
  std::vector<std::u16string> m_codes;
  std::vector<std::u16string> m_texts;

  PrevKey m_prevKey;
  core::C사유정보목록 m_prevReasons;
  core::C사유정보목록::Position m_posPrevReason;
  bool m_bPrevMatched = false;
  bool m_bPrevApplied = false;
  bool m_bPrevNoticeShown = false;

  // A refused text waiting to leave its row's cell (ClearRefusedText).
  int m_nClearRow = -1;
  std::u16string m_strClearText;
};

// "'" + text + "'를 입력하셨습니다.", the text cut to its first 10 characters and "..." when longer.
std::u16string QuotedReasonText(std::u16string_view text);
// True for the verdicts of ValidateReasonText that mean "no meaning": 13 to 19 and 24.
bool IsMeaninglessVerdict(int verdict);

}  // namespace results
