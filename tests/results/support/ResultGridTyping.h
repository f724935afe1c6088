#pragma once
// The user's hands on the standard result window's grids, offscreen: a cell clicked, a reason typed into
// the result grid's text cell (its editor opens when the cell becomes current, Enter accepts it), a
// line picked from a row's code list.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <string>

#include "results/standard/StdPopupTopGrid.h"
#include "results/standard/TopGridModel.h"
#include "results/standard/VioDlg2.h"

namespace resultstest {

inline QModelIndex At(QAbstractItemView* view, int row, int column) {
  return view->model()->index(row, column);
}

inline void ClickCell(QAbstractItemView* view, int row, int column) {
  const QPoint at = view->visualRect(At(view, row, column)).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Editors closed earlier go now, so that the editor found is the one open.
inline void DropClosedEditors() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
inline QComboBox* DropList(QAbstractItemView* view) {
  return view->viewport()->findChild<QComboBox*>();
}
inline QLineEdit* TextEditor(QAbstractItemView* view) {
  if (QComboBox* combo = DropList(view))
    return combo->lineEdit();
  return view->viewport()->findChild<QLineEdit*>();
}

// Types a reason into the result grid's text cell of `row` and accepts it with Enter. False when the
// cell opened no editor.
inline bool TypeReason(results::CVioDlg_2& window, int row, const std::u16string& text) {
  results::CStdPopupTopGrid* grid = window.TopGrid();
  // Into the row first, then into its text cell, as a click there does.
  grid->setCurrentIndex(At(grid, row, results::TopGridModel::kKindColumn));
  DropClosedEditors();
  grid->setCurrentIndex(At(grid, row, results::TopGridModel::kTextColumn));
  QLineEdit* editor = TextEditor(grid);
  if (editor == nullptr)
    return false;
  editor->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  QWidget* target = DropList(grid) != nullptr ? static_cast<QWidget*>(DropList(grid)) : editor;
  QTest::keyClick(target, Qt::Key_Return);
  // The view commits an editor's Enter through its queue.
  QCoreApplication::processEvents();
  return true;
}

// Picks a line of the code list of `row` in the result grid. False when the cell opened no list or the
// list has no such line.
inline bool PickCode(results::CVioDlg_2& window, int row, const QString& line) {
  results::CStdPopupTopGrid* grid = window.TopGrid();
  grid->setCurrentIndex(At(grid, row, results::TopGridModel::kCodeColumn));
  QComboBox* combo = DropList(grid);
  const int item = combo != nullptr ? combo->findText(line) : -1;
  if (item < 0)
    return false;
  combo->setCurrentIndex(item);
  emit combo->activated(item);
  return true;
}

}  // namespace resultstest
