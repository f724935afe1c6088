#pragma once
// Whether a window shows every control whole: each shown label, button (but a tool button that shows
// only its icon), edit box and group box lies inside the window and has at least the room its text
// needs. Returns one line per control that does
// not, empty when all fit.
//
// CellsCutOff does the same for the cells and column headings of a list or grid: a cell's text must
// fit its cell (a wrapping cell: every word its width and all lines its height), unless the cell's
// tool tip holds the whole of it.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTextLayout>
#include <QTextOption>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace uitest {

inline std::vector<std::string> ControlsCutOff(const QWidget& window) {
  std::vector<std::string> problems;
  const QRect area = window.rect();
  for (QWidget* w : window.findChildren<QWidget*>()) {
    const bool text = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                      qobject_cast<QLineEdit*>(w) || qobject_cast<QGroupBox*>(w);
    if (!text || !w->isVisibleTo(&window))
      continue;
    // A tool button that shows only its icon has no text to fit (the style scales the icon).
    if (auto* tool = qobject_cast<QToolButton*>(w); tool != nullptr && tool->text().isEmpty())
      continue;
    // A spin box's or date field's own line edit has the room the style leaves it inside the box: the
    // box is what must have the room it needs.
    if (auto* box = qobject_cast<QAbstractSpinBox*>(w->parentWidget());
        box != nullptr && qobject_cast<QLineEdit*>(w))
      w = box;
    const QRect at(w->mapTo(&window, QPoint(0, 0)), w->size());
    QSize need = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ? w->minimumSizeHint()
                                                                                   : w->sizeHint();
    if (auto* wrapped = qobject_cast<QLabel*>(w); wrapped != nullptr && wrapped->wordWrap()) {
      // A wrapping label needs the height of its lines at the width it has.
      need = QSize(wrapped->minimumSizeHint().width(), wrapped->heightForWidth(wrapped->width()));
    } else if (auto* button = qobject_cast<QPushButton*>(w); button != nullptr && !button->text().isEmpty()) {
      // The room of the text itself, not the least width the style gives every push button.
      QStyleOptionButton option;
      option.initFrom(button);
      option.features = QStyleOptionButton::None;
      const QSize textSize = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
      need = button->style()->sizeFromContents(QStyle::CT_PushButton, &option, textSize, button);
    }
    const QString what =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    const QString label = qobject_cast<QLabel*>(w)            ? qobject_cast<QLabel*>(w)->text()
                          : qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                                                              : QString();
    if (!area.contains(at) || w->width() < need.width() ||
        w->height() < std::min(need.height(), w->maximumHeight()))
      problems.push_back((what + QStringLiteral(" \"") + label + QStringLiteral("\" at ") +
                          QString::number(at.x()) + QLatin1Char(',') + QString::number(at.y()) +
                          QStringLiteral(" size ") + QString::number(at.width()) + QLatin1Char('x') +
                          QString::number(at.height()) + QStringLiteral(" needs ") +
                          QString::number(need.width()) + QLatin1Char('x') + QString::number(need.height()))
                             .toStdString());
  }
  return problems;
}

// How a list draws its cells, for CellsCutOff.
struct CellFit {
  int padding = 3;  // pixels left free on each side of a cell's text
  // The width a cell's content needs beyond its text's own advance (a drop-list arrow), by cell.
  std::function<int(const QModelIndex&)> extra;
  // The width a cell's text needs when the delegate draws it in runs of several fonts (else -1).
  std::function<int(const QModelIndex&)> drawnWidth;
  // Whether a cell wraps its text over lines.
  std::function<bool(const QModelIndex&)> wraps;
  // A wrapping cell breaks a word too long for a line (then only its lines must fit the height).
  bool breaksWords = false;
  // A cell's tool tip when the list shows it otherwise than by its model's tool-tip role.
  std::function<QString(const QModelIndex&)> toolTip;
};

inline std::vector<std::string> CellsCutOff(const QAbstractItemView& view, const CellFit& fit = {}) {
  std::vector<std::string> problems;
  const QAbstractItemModel* model = view.model();
  // A heading row is checked with the list it belongs to.
  if (model == nullptr || qobject_cast<const QHeaderView*>(&view) != nullptr)
    return problems;
  const auto* table = qobject_cast<const QTableView*>(&view);
  const QString name =
      view.objectName().isEmpty() ? QString::fromLatin1(view.metaObject()->className()) : view.objectName();
  const auto report = [&](const QString& where, const QString& text, int width, int need) {
    problems.push_back((name + QLatin1Char(' ') + where + QStringLiteral(" \"") + text +
                        QStringLiteral("\" width ") + QString::number(width) + QStringLiteral(" needs ") +
                        QString::number(need))
                           .toStdString());
  };
  const auto fontOf = [&](const QModelIndex& index) {
    const QVariant font = index.data(Qt::FontRole);
    return font.canConvert<QFont>() ? font.value<QFont>() : view.font();
  };
  // Column headings.
  if (table != nullptr && table->horizontalHeader()->isVisible()) {
    const QHeaderView* header = table->horizontalHeader();
    for (int c = 0; c < model->columnCount(); ++c) {
      if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
        continue;
      const QString text = model->headerData(c, Qt::Horizontal).toString();
      const QVariant f = model->headerData(c, Qt::Horizontal, Qt::FontRole);
      const QFont font = f.canConvert<QFont>() ? f.value<QFont>() : header->font();
      const int need = QFontMetrics(font).horizontalAdvance(text) + 2 * fit.padding;
      if (!text.isEmpty() && need > header->sectionSize(c))
        report(QStringLiteral("heading ") + QString::number(c), text, header->sectionSize(c), need);
    }
  }
  for (int r = 0; r < model->rowCount(); ++r) {
    if (table != nullptr && table->isRowHidden(r))
      continue;
    for (int c = 0; c < model->columnCount(); ++c) {
      if (table != nullptr && (table->isColumnHidden(c) || table->columnWidth(c) == 0))
        continue;
      const QModelIndex index = model->index(r, c);
      // A cell inside another cell's span is drawn by that cell.
      if (table != nullptr && (table->rowSpan(r, c) < 1 || table->columnSpan(r, c) < 1))
        continue;
      bool covered = false;
      for (int rr = 0; table != nullptr && rr <= r && !covered; ++rr)
        for (int cc = 0; cc <= c && !covered; ++cc)
          covered =
              (rr != r || cc != c) && rr + table->rowSpan(rr, cc) > r && cc + table->columnSpan(rr, cc) > c;
      if (covered)
        continue;
      const QString text = index.data(Qt::DisplayRole).toString();
      if (text.trimmed().isEmpty())
        continue;
      if (fit.toolTip ? fit.toolTip(index).contains(text)
                      : index.data(Qt::ToolTipRole).toString().contains(text))
        continue;  // the whole text is there for the asking
      const QRect cell = view.visualRect(index);
      const QFontMetrics metrics(fontOf(index));
      int extra = fit.extra ? fit.extra(index) : 0;
      // A check box or a picture beside the text takes its room.
      if (index.data(Qt::CheckStateRole).isValid())
        extra += view.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &view) +
                 view.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &view);
      const int room = cell.width() - 2 * fit.padding - extra;
      const QString where =
          QStringLiteral("row ") + QString::number(r) + QStringLiteral(" column ") + QString::number(c);
      if (fit.wraps && fit.wraps(index)) {
        int widest = 0;
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
          widest = std::max(widest, metrics.horizontalAdvance(word));
        QTextLayout layout(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), fontOf(index));
        QTextOption option;
        option.setWrapMode(fit.breaksWords ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                           : QTextOption::WordWrap);
        layout.setTextOption(option);
        qreal lines = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
          line.setLineWidth(std::max(room, 1));
          lines += line.height();
        }
        layout.endLayout();
        const int height = static_cast<int>(std::ceil(lines));
        if (!fit.breaksWords && widest > room)
          report(where, text, room, widest);
        else if (height > cell.height())
          report(where + QStringLiteral(" (lines)"), text, cell.height(), height);
        continue;
      }
      const int drawn = fit.drawnWidth ? fit.drawnWidth(index) : -1;
      const int need = drawn >= 0 ? drawn : metrics.horizontalAdvance(text);
      if (need > room)
        report(where, text, room, need);
    }
  }
  return problems;
}

}  // namespace uitest
