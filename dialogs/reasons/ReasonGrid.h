#pragma once
// The grid of registered reasons inside the reason library: one row per registered reason, a check
// box labelled with the row number in column 0 and the reason text, over several lines, in column 1.
// The rows and what the library's buttons do to them are ReasonGridModel's; this widget shows them,
// follows the check boxes, hands a double-clicked row to the library for modification and shares its
// text column's width with every other reason grid when it is resized.
#include <QTableWidget>

#include "dialogs/reasons/ReasonGridModel.h"

namespace dialogs {

class CReasonRecordDlg;

class CReasonGrid : public QTableWidget {
  Q_OBJECT
 public:
  static constexpr int kControlId = 1141;

  CReasonGrid(std::string dbPath, QWidget* parent = nullptr);

  // Builds the grid and loads the rows (once, when the library attaches it).
  void OnSetup();
  // The library that holds the grid (not owned); set after attaching.
  void SetDialog(CReasonRecordDlg* dialog) { m_pDlg = dialog; }

  void AddReason(const std::u16string& text, bool* added = nullptr);
  void ModifyReason(const std::u16string& numberText, const std::u16string& text);
  // The row that held `storedText` when it was chosen takes the new text (ReasonGridModel).
  bool ModifyStoredReason(const std::u16string& storedText, const std::u16string& text);
  void SelectAll();
  void DeselectAll();
  void DeleteSelected();
  void MoveUp();
  void MoveDown();

  const ReasonGridModel& Model() const { return m_model; }
  int RowCount() const { return m_model.RowCount(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowRow(int row);
  void ShowAll();
  void ApplyColumnWidths();
  void OnItemChanged(QTableWidgetItem* item);
  void OnDClicked(int row, int column);

  ReasonGridModel m_model;
  CReasonRecordDlg* m_pDlg = nullptr;
  bool m_bShowing = false;
};

}  // namespace dialogs
