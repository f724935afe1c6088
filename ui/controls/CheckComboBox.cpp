/*
 * Keeps each item's check state as a qlonglong in its item data under Qt::UserRole. A delegate
 * draws each list item as a check box beside its text. Filters on the popup list and its viewport
 * turn a press or Space into a toggle without closing the popup. The closed box is painted with
 * the joined checked texts instead of a current item, and a slot resets the current index to -1
 * whenever anything selects an item.
 */
#include "ui/controls/CheckComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include "ui/messages/QtText.h"

namespace ui {

namespace {

// Placed between checked texts, so with "A" and "C" checked GetWindowText gives "A, C".
const std::u16string kSeparator = u", ";
constexpr int kCheckData = Qt::UserRole;

// Leading can be negative, and clamping it at 0 keeps the line no shorter than the font's height.
int LineHeight(const QFontMetrics& metrics) {
  return metrics.height() + std::max(metrics.leading(), 0);
}

// A list item: a check box, then the text with a leading space on one line, ended with an ellipsis
// when too long.
class CheckItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QFontMetrics metrics(option.font);
    const QString text = u' ' + index.data(Qt::DisplayRole).toString();
    // The width is a box column of line height plus 6 pixels, then the text with its leading
    // space; the height is one line plus 2 pixels.
    return QSize(LineHeight(metrics) + 6 + metrics.horizontalAdvance(text), LineHeight(metrics) + 2);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    const QFontMetrics metrics(option.font);
    const QRect item = option.rect;
    // The box column has the width that sizeHint reserved, inset one pixel top and bottom; the
    // text takes the rest. For example, a line height of 15 gives a 21-pixel box.
    const QRect box(item.left(), item.top() + 1, LineHeight(metrics) + 6, std::max(item.height() - 2, 0));
    const QRect text(box.right() + 1, item.top(), std::max(item.right() - box.right(), 0), item.height());
    const bool selected = option.state & QStyle::State_Selected;

    painter->save();
    // The whole cell is first filled with Base so that only the text part shows the highlight.
    painter->fillRect(item, option.palette.color(QPalette::Base));
    if (style) {
      QStyleOptionButton check;
      check.rect = box;
      check.state = QStyle::State_Enabled |
                    (index.data(kCheckData).toLongLong() != 0 ? QStyle::State_On : QStyle::State_Off);
      check.palette = option.palette;
      style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, widget);
    }
    painter->fillRect(text, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    const QString shown =
        metrics.elidedText(u' ' + index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (selected && (option.state & QStyle::State_HasFocus) && style) {
      QStyleOptionFocusRect focus;
      focus.rect = text;
      focus.palette = option.palette;
      focus.state = QStyle::State_Enabled | QStyle::State_HasFocus;
      style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
  }
};

}  // namespace

CCheckComboBox::CCheckComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  QAbstractItemView* list = view();
  list->setItemDelegate(new CheckItemDelegate(list));
  // Installed after the popup's own filters, so these see the list's events first.
  list->installEventFilter(this);
  // Presses arrive at the viewport, keys at the list itself, so both need the filter.
  list->viewport()->installEventFilter(this);
  // Whatever makes an item current (keyboard, popup or code) is undone here. The reset fires this
  // slot again with -1, which ends the recursion.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index != -1)
      setCurrentIndex(-1);
  });
}

int CCheckComboBox::AddString(const std::u16string& text) {
  addItem(ToQString(text), QVariant::fromValue<qlonglong>(0));
  // Adding to an empty box makes the new item current; this undoes that.
  setCurrentIndex(-1);
  return count() - 1;
}

int CCheckComboBox::SetCheck(int index, bool check) {
  if (index < 0 || index >= count())
    return kError;
  // Stored as qlonglong so that GetItemData reads it back with toLongLong.
  setItemData(index, QVariant::fromValue<qlonglong>(check ? 1 : 0), kCheckData);
  // Repaints the closed box, whose text depends on the checks.
  update();
  return 0;
}

int CCheckComboBox::SetCheckAll(bool check) {
  int result = 0;
  // Returns the last call's result, which is 0 for valid indices; an empty box also gives 0.
  for (int i = 0; i < count(); ++i)
    result = SetCheck(i, check);
  return result;
}

std::intptr_t CCheckComboBox::GetItemData(int index) const {
  if (index < 0 || index >= count())
    return kError;
  return static_cast<std::intptr_t>(itemData(index, kCheckData).toLongLong());
}

std::u16string CCheckComboBox::GetWindowText() const {
  std::u16string joined;
  for (int i = 0; i < count(); ++i) {
    if (GetItemData(i) == 0)
      continue;
    if (!joined.empty())
      joined += kSeparator;
    joined += FromQString(itemText(i));
  }
  return joined;
}

void CCheckComboBox::Toggle(int index) {
  // Flips the stored state, then repaints only that row of the open list, since the delegate draws
  // from the item data.
  SetCheck(index, GetItemData(index) == 0);
  QAbstractItemView* list = view();
  list->viewport()->update(list->visualRect(list->model()->index(index, modelColumn(), list->rootIndex())));
  // Emitted after the change, so a receiver that reads the checks sees the new state.
  emit command(m_nID, kNotifySelChange);
}

bool CCheckComboBox::eventFilter(QObject* watched, QEvent* event) {
  QAbstractItemView* list = view();
  if (watched == list->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      const QModelIndex index = list->indexAt(at);
      // The point must lie inside the item's rectangle, not just hit a valid index.
      if (mouse->button() == Qt::LeftButton && index.isValid() && list->visualRect(index).contains(at))
        Toggle(index.row());
      return false;  // the list still sees the press
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
      return true;  // no release reaches the popup: it stays open and selects nothing
  } else if (watched == list && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Space) {
      const QModelIndex current = list->currentIndex();
      if (current.isValid())
        Toggle(current.row());
      // Space is consumed so the popup does not take it as a choice.
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      hidePopup();  // closes without taking the item as the selection
      return true;
    }
  }
  // Every other event goes to QComboBox's own filter.
  return QComboBox::eventFilter(watched, event);
}

void CCheckComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // The current index stays -1, which would show nothing, so the joined checked texts are drawn as
  // the label and the icon is cleared.
  option.currentText = ToQString(GetWindowText());
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace ui
