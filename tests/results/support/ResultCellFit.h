#pragma once
// How the result windows' grids draw their cells, for the checks that every shown text fits its cell:
// a drop list's arrow and a push button take room beside the text, marked runs are measured in their
// own fonts, and a cell aligned to its top (or holding line feeds) wraps over its lines.
#include <QFontMetrics>

#include "results/window/GridRoles.h"
#include "tests/support/widgets/FitCheck.h"

namespace resultstest {

inline uitest::CellFit ResultGridFit() {
  uitest::CellFit fit;
  fit.padding = 3;
  fit.extra = [](const QModelIndex& index) {
    if (index.data(results::kDropListRole).toBool())
      return 15;  // the arrow and its gap
    return index.data(results::kButtonRole).toBool() ? 12 : 0;
  };
  fit.drawnWidth = [](const QModelIndex& index) {
    const QVariant runs = index.data(results::kRunsRole);
    if (!runs.canConvert<QList<results::TextRun>>())
      return -1;
    int width = 0;
    for (const results::TextRun& run : runs.value<QList<results::TextRun>>())
      width += QFontMetrics(results::GridFont(run.pixelSize, run.weight)).horizontalAdvance(run.text);
    return width;
  };
  fit.wraps = [](const QModelIndex& index) {
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    return index.data(Qt::DisplayRole).toString().contains(QLatin1Char('\n')) ||
           (alignment.isValid() && (alignment.toInt() & Qt::AlignTop) != 0);
  };
  return fit;
}

}  // namespace resultstest
