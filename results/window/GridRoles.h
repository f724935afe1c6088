#pragma once
// What the result window's grid models tell their views and delegates beyond Qt's own roles: the
// cell's role tag (which part of a finding it edits), its drop list, marked text runs, and how a label
// cell is drawn.
#include <QColor>
#include <QFont>
#include <QList>
#include <QMetaType>
#include <QString>
#include <Qt>

namespace results {

// Role tags of the cells, as the grids have always told their cells apart.
inline constexpr int kTagReasonCode = 200;   // reason-code drop list
inline constexpr int kTagReasonText = 201;   // reason-text cell
inline constexpr int kTagExclusion = 202;    // today-exclusion check box
inline constexpr int kTagServiceList = 500;  // service list
inline constexpr int kTagServiceButton = 501;

enum GridRole : int {
  kTagRole = Qt::UserRole + 1,  // int: one of the tags above, 0 for none
  kDropListRole,                // bool: the cell offers a drop list (possibly without items)
  kDropItemsRole,               // QStringList: the drop list's items
  kRunsRole,                    // QList<TextRun>: the text in runs of their own font and colour
  kLabelRole,                   // bool: a label cell (bottom border)
  kButtonRole,                  // bool: the cell is a push button showing its text
};

// A piece of a cell's text with its own font and colour (plain text, never markup).
struct TextRun {
  QString text;
  int pixelSize = 12;
  int weight = 500;
  QColor color;
};

// The grids' fonts: the template's fixed-pitch face at a pixel height and weight (1 to 1000), falling
// back to the installed Korean fonts.
QFont GridFont(int pixelSize, int weight);

}  // namespace results

Q_DECLARE_METATYPE(results::TextRun)
