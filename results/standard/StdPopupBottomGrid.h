#pragma once
// The detail grid of the standard result window (host static 1136): the finding of the result grid's
// current row in ten labelled rows — message, both drugs, dose and dates, notice, the other
// prescription's institutions, pregnancy, the reason code and text (edited here as in the result
// grid, and copied to the result grid's like rows), the entry-check notes — and the service list with
// its button. Values are drawn from the finding with DetailFormat; joined cells are spans.
#include <QTableView>

#include <memory>
#include <string>

#include "results/rules/ResultRows.h"
#include "results/standard/ColumnFit.h"
#include "results/standard/DetailGridModel.h"

namespace results {

class CStdPopupTopGrid;
class ResultGridDelegate;
class ServiceOpener;
class StdPopupOwner;

class CStdPopupBottomGrid : public QTableView {
  Q_OBJECT
 public:
  static constexpr int kHostId = 1136;
  // The rows and cells the window and the tests address.
  enum Row : int {
    kMessageRow = 0,
    kDrugRow = 1,
    kOtherDrugRow = 2,
    kDoseRow = 3,
    kNoticeRow = 4,
    kPrescriberRow = 5,
    kDispenserRow = 6,
    kCodeRow = 7,
    kTextRow = 8,
    kEntryCheckRow = 9
  };
  static constexpr int kValueColumn = 1;
  static constexpr int kServiceColumn = 7;
  // Colours of the reason rows (0x00BBGGRR).
  static constexpr uint32_t kTextEntryColour = 0xCCFFFF;
  static constexpr uint32_t kValueColour = 0xFFFFFF;
  static constexpr uint32_t kNoReasonColour = 0x999999;
  static constexpr uint32_t kButtonColour = 0xE4CF81;

  CStdPopupBottomGrid(StdPopupOwner& owner, CStdPopupTopGrid& top, ServiceOpener& opener,
                      QWidget* parent = nullptr);
  ~CStdPopupBottomGrid() override;

  DetailGridModel& Model() { return *m_model; }

  // Shows one row of the result grid; 0 when `result` is null.
  int ShowResult(int row, const std::u16string& requestSide, check::C점검결과* result);
  // A new record for the row shown, and the reason rows drawn again from it.
  void RefreshReasonCells();
  // The text of the reason-text cell (row 8).
  std::u16string GetReasonText() const;
  // Sets the value of a row (column 1).
  void SetValueText(const std::u16string& text, int row);
  // The reason rows of a typed reason: light yellow, the text row taking typed text.
  void HighlightReasonRows();
  bool ReasonRowsHighlighted() const;
  // WM_POPUP_RELOADREASONS from the result grid.
  void OnReloadReasons();

  int ShownRow() const { return m_nRow; }
  check::C점검결과* ShownResult() const { return m_pResult; }
  const DetailRecord* Record() const { return m_record.get(); }
  // The service shown in the list above the button.
  std::u16string ShownService() const;

  // --- The cells' actions (the delegate's picks and edits, the button) ---------------------------
  // A typed reason text; false when no row is shown (the edit is refused).
  bool FinishEdit(std::u16string text);
  void PickReasonCode(const std::u16string& line);
  void PickRegisteredReason(const std::u16string& text);
  void PickService(const std::u16string& name);
  // The button "서비스실행": the window leaves the topmost band, then the service shown opens.
  void RunService();

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetUpLayout();
  void SetLabel(int row, int column, const char16_t* text);
  void SetValue(int row, int column, const std::u16string& text);
  void DrawReasonRows();
  uint32_t ReasonColour() const;
  void FitColumns();
  void OnPicked(const QPersistentModelIndex& index, const QString& text);
  void OnEdited(const QPersistentModelIndex& index, const QString& text);

  StdPopupOwner& m_owner;
  CStdPopupTopGrid& m_top;
  ServiceOpener& m_opener;
  DetailGridModel* m_model;
  ResultGridDelegate* m_delegate;
  std::unique_ptr<DetailRecord> m_record;
  int m_nRow = -1;
  check::C점검결과* m_pResult = nullptr;
  bool m_bTextEntry = false;
};

}  // namespace results
