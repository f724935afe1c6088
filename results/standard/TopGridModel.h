#pragma once
// The cells of the standard result window's result grid (CStdPopupTopGrid): one row per finding of the
// window's reason session, eight columns — exclusion check box, grade picture, kind, message (its
// bracketed part as a bold red run), the two drugs, the reason code and the reason text. The reason
// columns' texts are the session's (the reason rules read and set them there); this model adds what the
// grid draws around them: role tags, drop lists and their items, the current row's colour and the
// blinking pictures. It also holds the grid's own reason operations (a typed text, a picked code or
// registered reason, the worker's lists), which act on the session's rows under g_csResultList.
//
// User-interface thread only.
#include <QAbstractTableModel>
#include <QStringList>

#include <string>
#include <vector>

#include "core/reasons/ReasonTables.h"
#include "results/rules/StdReasonSession.h"
#include "results/worker/ReasonFill.h"

namespace results {

class TopGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumns = 8;
  // The rows a grid shows before it is loaded.
  static constexpr int kEmptyRows = 6;
  static constexpr int kRegisteredReasonLimit = 25;
  // Colours (0x00BBGGRR).
  static constexpr uint32_t kTextColour = 0x323232;
  static constexpr uint32_t kHeadingColour = 0xDFDFDF;
  static constexpr uint32_t kCurrentRowColour = 0xE4CFB5;
  static constexpr uint32_t kRowColour = 0xFFFFFF;

  enum Column : int {
    kExclusionColumn = 0,
    kGradeColumn = 1,
    kKindColumn = 2,
    kMessageColumn = 3,
    kDrugColumn = 4,
    kOtherDrugColumn = 5,
    kCodeColumn = 6,
    kTextColumn = 7
  };

  // What a pick in a reason-code list asks the window to do.
  enum class PickOutcome {
    kNothing,      // "Text입력" picked again: the row stays as it was
    kRowSelected,  // the row's reason changed: WM_POPUP_ROWSELECTED
    kCodedReason,  // a listed code: WM_POPUP_DISABLEBATCH (11), then WM_POPUP_ROWSELECTED
  };

  explicit TopGridModel(StdReasonSession& session, QObject* parent = nullptr);

  // --- Loading ---------------------------------------------------------------------------------
  void SetRows(int resultCount, int prscClass, std::u16string requestSide);
  int ResultCount() const { return m_nResultCount; }
  int PrscClass() const { return m_nPrscClass; }
  const std::u16string& RequestSide() const { return m_strRequestSide; }
  // Reloads the registered reasons (DUR_AC2, at most 25) and their drop-list text; a missing table is
  // created and the lists stay empty.
  void LoadRegisteredReasons(const std::string& localDbPath);
  const std::u16string& RegisteredReasonText() const { return m_strRegistered; }
  bool HasRegisteredReasons() const { return !m_registered.empty(); }
  // Builds the rows from the session's findings (fresh rows, no reason codes yet). The prescribing
  // side's findings lose their reason texts.
  void BuildRows();
  int RowCount() const { return m_nRowCount; }
  const std::vector<int>& GradeBRows() const { return m_gradeB; }
  const std::vector<int>& GradeCRows() const { return m_gradeC; }
  // The worker's reason codes: put into the rows, each row's code checked against them, both reason
  // columns drawn again.
  void ApplyWorkerLists(const ReasonFillResult& lists);
  // After the reason library closed: the typed rows' text cells offer the new registered reasons.
  void ReloadReasonTextCells();

  // --- Drawing ---------------------------------------------------------------------------------
  // Columns 6 and 7 of a row drawn again from its codes and finding.
  void RedrawReasonCells(int row);
  void RedrawAllReasonCells();
  void SetCurrentRow(int row);
  int CurrentRow() const { return m_nCurrentRow; }
  // One blink step: the grade "B" and "C" pictures turn dark or bright. False when nothing blinks.
  bool Blink();
  void StopBlinking();
  int BlinkPhase() const { return m_nBlinkPhase; }

  // --- Cells -------------------------------------------------------------------------------------
  // The text of a cell; empty for a row at or past the rows built.
  std::u16string CellText(int row, int column) const;
  int Tag(int row, int column) const;
  bool IsDropList(int row, int column) const;
  QStringList DropItems(int row, int column) const;
  // The resource number of the row's grade picture (0 for none).
  int Picture(int row) const;
  bool TextEditable(int row) const;
  // The reason codes the row offers (a copy).
  std::vector<ReasonCodeItem> RowCodes(int row) const;
  bool CodeSelectable(int row) const;
  // The window's calls.
  void SetReasonCellText(int column, int row, std::u16string text);
  void SetReasonTextCell(int row, std::u16string text, char16_t code);

  // --- Reason edits ----------------------------------------------------------------------------
  // A text typed into column 7 (cut to the reason limit) becomes the finding's RS_TXT. Like rows take
  // it only once the window's rules have judged it.
  void FinishEdit(int row, std::u16string text);
  // A line picked from the row's reason-code list.
  PickOutcome PickReasonCode(int row, const std::u16string& line);
  // A registered reason picked from the row's reason-text list.
  void PickRegisteredReason(int row, const std::u16string& text);
  // The row's exclusion check box.
  void SetExcluded(int row, bool excluded);

  // --- QAbstractTableModel -----------------------------------------------------------------------
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  struct ReasonCells {
    int codeTag = 0;
    bool codeDropList = false;
    QStringList codeItems;
    int textTag = 0;
    bool textDropList = false;
  };

  bool Built(int row) const { return row >= 0 && row < m_nRowCount; }
  ReasonCells* CellsAt(int row);
  const ReasonCells* CellsAt(int row) const;
  // Steps 6 and 7 of drawing a row; `fresh` for a row just built.
  void DrawReasonCells(int row, bool fresh);
  void CodeCell(ReasonCells& cells, const ResultRow& row, bool fresh) const;
  void ChangedRow(int row, int first = 0, int last = kColumns - 1);

  StdReasonSession& m_session;
  int m_nShownRows = kEmptyRows;
  int m_nRowCount = 0;
  int m_nResultCount = 0;
  int m_nPrscClass = 0;
  std::u16string m_strRequestSide;
  std::vector<ReasonCells> m_cells;
  std::vector<int> m_gradeB;
  std::vector<int> m_gradeC;
  std::vector<core::ReasonRow> m_registered;
  std::u16string m_strRegistered;
  int m_nCurrentRow = -1;
  int m_nBlinkPhase = 1;
};

// The row's reason codes as drop-list lines: a text-entry item as its code alone, any other as the
// code, " :" and the text.
QStringList CodeListLines(const std::vector<ReasonCodeItem>& items);

}  // namespace results
