#pragma once
// The look the two grids of the drug search pop-up share: headings 30 pixels high in the grid font,
// centred, text RGB(50, 50, 50) on RGB(223, 223, 223); cells in the same text colour on white,
// vertically centred; whole rows selected, nothing edited in place, no side heading; Tab leaves a
// grid for the dialog's next control.
#include <QColor>
#include <QTableWidget>

#include <initializer_list>

namespace dialogs {

inline const QColor kDrugGridText(50, 50, 50);
inline const QColor kDrugGridHeading(223, 223, 223);

// Columns, their widths and headings.
void SetUpDrugGrid(QTableWidget& grid, std::initializer_list<int> widths,
                   std::initializer_list<const char*> headings, int headingHeight);
// A read-only cell of the grids, its whole text as its tool tip.
QTableWidgetItem* DrugGridCell(const QString& text,
                               Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

}  // namespace dialogs
