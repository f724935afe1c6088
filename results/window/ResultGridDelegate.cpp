/*
 * Draws and edits the result grids' cells from the model's roles. paint draws the background,
 * label border and drop-list arrow, then exactly one content in a fixed order: button, check box,
 * picture, text runs, plain text. createEditor, setEditorData and setModelData give drop-list and
 * reason-text cells their editors and report picks and typed text as signals instead of writing
 * the model. editorEvent toggles check boxes and reports button clicks. eventFilter turns Tab and
 * the arrow keys in an editor into a commit followed by a move. The free helpers move the focus
 * out of a grid and hand cell events to a delegate.
 */
#include "results/window/ResultGridDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <vector>

#include "results/rules/ReasonSessionText.h"
#include "results/window/GridRoles.h"
#include "results/window/ReasonTextValidator.h"
#include "ui/controls/QuickListCell.h"
#include "ui/messages/QtText.h"

namespace results {

namespace {

// Set on a combo box once an item is activated, so setModelData does not report the same editor's
// text again as typed.
constexpr char kPickedProperty[] = "tvxPicked";
// Set once an editor has been filled, so setEditorData fills it only on its first call.
constexpr char kLoadedProperty[] = "tvxLoaded";
constexpr int kPadding = 3;
constexpr int kArrowWidth = 12;
constexpr uint32_t kLabelBorder = 0xA0A0A0;

// Returns the colour the role holds, or `fallback` when the model gives none that converts to a
// colour.
QColor Colour(const QModelIndex& index, int role, const QColor& fallback) {
  const QVariant value = index.data(role);
  return value.canConvert<QColor>() ? value.value<QColor>() : fallback;
}

// The runs side by side. When the line does not fit, it ends in an ellipsis inside the cell: a run is
// drawn whole only when an ellipsis still fits after it, and the run that meets the cell's end is cut
// (the whole text is the cell's tool tip).
void PaintRuns(QPainter* painter, const QRect& area, const QList<TextRun>& runs) {
  // Each run's width is measured once, because every step of the loop below needs the sum of the
  // widths still to come.
  std::vector<int> widths;
  for (const TextRun& run : runs)
    widths.push_back(QFontMetrics(GridFont(run.pixelSize, run.weight)).horizontalAdvance(run.text));
  int x = area.left();
  for (qsizetype i = 0; i < runs.size(); ++i) {
    // Room runs from x through the area's right edge inclusive.
    const int room = area.right() - x + 1;
    if (room <= 0)
      break;
    const TextRun& run = runs[i];
    const QFont font = GridFont(run.pixelSize, run.weight);
    int rest = 0;
    // If this run and all runs after it fit in the room, the run is drawn whole.
    for (qsizetype j = i; j < runs.size(); ++j)
      rest += widths[static_cast<size_t>(j)];
    // This is the width of an ellipsis in the next run's font. The last run has nothing after it,
    // so it is 0.
    const int after = i + 1 < runs.size() ? QFontMetrics(GridFont(runs[i + 1].pixelSize, runs[i + 1].weight))
                                                .horizontalAdvance(QChar(0x2026))
                                          : 0;
    const int width = widths[static_cast<size_t>(i)];
    // Example: room 100, runs 60 and 70 wide, ellipsis 10. The rest is 130, but 60+10 fits, so run
    // 0 is drawn whole. Run 1 then has room 40 and is elided to 40, and the loop stops.
    const bool whole = rest <= room || (i + 1 < runs.size() && width + after <= room);
    painter->setFont(font);
    painter->setPen(run.color);
    const QString shown = whole ? run.text : QFontMetrics(font).elidedText(run.text, Qt::ElideRight, room);
    painter->drawText(QRect(x, area.top(), room, area.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    // Once a run has been cut, no later run is drawn.
    if (!whole)
      break;
    x += width;
  }
}

}  // namespace

ResultGridDelegate::ResultGridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ResultGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  // Saving and restoring keeps the clip, font and pen from leaking into the next cell painted.
  painter->save();
  const QRect cell = option.rect;
  // The clip keeps wrapped or overlong text and the button frame inside the cell.
  painter->setClipRect(cell);
  painter->fillRect(cell, Colour(index, Qt::BackgroundRole, Qt::white));
  const QColor text = Colour(index, Qt::ForegroundRole, Qt::black);
  const QFont font =
      index.data(Qt::FontRole).canConvert<QFont>() ? index.data(Qt::FontRole).value<QFont>() : option.font;
  QStyle* style = option.widget ? option.widget->style() : QApplication::style();

  if (index.data(kLabelRole).toBool()) {
    painter->setPen(ui::FromColorRef(kLabelBorder));
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
  }

  // The text area is inset by kPadding on both sides, and later narrowed further for the drop-list
  // arrow.
  QRect area = cell.adjusted(kPadding, 0, -kPadding, 0);
  const bool dropList = index.data(kDropListRole).toBool();
  if (dropList) {
    QStyleOption arrow;
    // The arrow is a 9-pixel square near the cell's right edge, vertically centred, coloured with
    // the cell's text colour.
    arrow.rect = QRect(cell.right() - kArrowWidth, cell.center().y() - 4, 9, 9);
    arrow.palette.setColor(QPalette::ButtonText, text);
    arrow.state = QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, option.widget);
    // The text stops short of the arrow plus a padding, so it never runs under it.
    area.setRight(cell.right() - kArrowWidth - kPadding);
  }

  // Only one content is drawn per cell: a button cell shows no check box, picture or runs even
  // when the model gives them.
  if (index.data(kButtonRole).toBool()) {
    QStyleOptionButton button;
    button.rect = cell.adjusted(2, 2, -2, -2);
    button.text = index.data(Qt::DisplayRole).toString();
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    button.palette = option.palette;
    // The button face takes the cell's background role, or light grey when the model gives none.
    button.palette.setColor(QPalette::Button, Colour(index, Qt::BackgroundRole, Qt::lightGray));
    button.palette.setColor(QPalette::ButtonText, text);
    button.fontMetrics = QFontMetrics(font);
    painter->setFont(font);
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
  } else if (const QVariant check = index.data(Qt::CheckStateRole); check.isValid()) {
    QStyleOptionButton box;
    const int side = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, option.widget);
    // The check box is centred in the cell, with a side equal to the style's indicator width.
    box.rect = QRect(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
    box.state = QStyle::State_Enabled | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    box.palette = option.palette;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
  } else if (const QVariant picture = index.data(Qt::DecorationRole); picture.canConvert<QPixmap>()) {
    const QPixmap pixmap = picture.value<QPixmap>();
    // The pixmap is centred and shifted one pixel right and down.
    const QPoint at(cell.center().x() - pixmap.width() / 2 + 1, cell.center().y() - pixmap.height() / 2 + 1);
    painter->drawPixmap(at, pixmap);
  } else if (const QVariant runs = index.data(kRunsRole); runs.canConvert<QList<TextRun>>()) {
    PaintRuns(painter, area, runs.value<QList<TextRun>>());
  } else {
    const QString shown = index.data(Qt::DisplayRole).toString();
    // Without an alignment role the text is left-aligned and vertically centred.
    const int alignment = index.data(Qt::TextAlignmentRole).isValid()
                              ? index.data(Qt::TextAlignmentRole).toInt()
                              : int(Qt::AlignLeft | Qt::AlignVCenter);
    painter->setFont(font);
    painter->setPen(text);
    // Text with a line break, or top-aligned text, wraps inside the area. Any other text stays on
    // one line and ends in an ellipsis when it is too wide.
    const bool wrap = shown.contains(QLatin1Char('\n')) || (alignment & Qt::AlignTop) != 0;
    if (wrap) {
      painter->drawText(area, alignment | Qt::TextWordWrap, shown);
    } else {
      const QString elided = QFontMetrics(font).elidedText(shown, Qt::ElideRight, area.width());
      painter->drawText(area, alignment | Qt::TextSingleLine, elided);
    }
  }
  painter->restore();
}

QWidget* ResultGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
  const int tag = index.data(kTagRole).toInt();
  const bool dropList = index.data(kDropListRole).toBool();
  const QStringList items = index.data(kDropItemsRole).toStringList();
  // A persistent index keeps pointing at the same cell even if the model changes before the combo
  // box's activated fires.
  const QPersistentModelIndex at(index);
  // createEditor is const, but the lambda must emit the delegate's signals.
  auto* self = const_cast<ResultGridDelegate*>(this);

  // A drop list with no items gets no combo box. A reason-text cell then falls through to a line
  // edit, and any other cell to no editor.
  if (dropList && !items.isEmpty()) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("dropList"));
    combo->addItems(items);
    combo->setFont(index.data(Qt::FontRole).value<QFont>());
    if (tag == kTagReasonText) {
      combo->setEditable(true);
      // NoInsert keeps typed text out of the combo box's item list.
      combo->setInsertPolicy(QComboBox::NoInsert);
      GuardReasonEditor(combo->lineEdit());
    }
    // A pick is reported at once and closes the editor. The property then makes any later
    // setModelData for this editor report nothing.
    connect(combo, &QComboBox::activated, self, [self, combo, at](int item) {
      combo->setProperty(kPickedProperty, true);
      const QString text = combo->itemText(item);
      emit self->picked(at, item, text);
      emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
    });
    return combo;
  }
  if (tag == kTagReasonText) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("reasonEdit"));
    edit->setFont(index.data(Qt::FontRole).value<QFont>());
    edit->setFrame(false);
    GuardReasonEditor(edit);
    return edit;
  }
  // Cells that are neither a drop list with items nor reason text get no editor, so the view
  // cannot edit them.
  return nullptr;
}

void ResultGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // A typed text is loaded once, when the editor opens: later changes of the model (another row's
  // blink, a like row filled) must not overwrite what the user is typing.
  if (editor->property(kLoadedProperty).toBool())
    return;
  editor->setProperty(kLoadedProperty, true);
  const QString text = index.data(Qt::EditRole).toString();
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    if (combo->isEditable()) {
      // Index -1 leaves no item selected, so the model's text shows as typed even when it matches
      // no item.
      combo->setCurrentIndex(-1);
      combo->setEditText(text);
    } else {
      // findText gives -1 for text that is not an item, which leaves the combo box showing nothing
      // selected.
      combo->setCurrentIndex(combo->findText(text));
    }
  } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    edit->setText(text);
  }
}

void ResultGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
  if (editor->property(kPickedProperty).toBool())
    return;
  QString text;
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // A non-editable combo box reports only through picked, never as typed text.
    if (!combo->isEditable())
      return;
    text = combo->currentText();
  } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    text = edit->text();
  } else {
    return;
  }
  // The text is cut to the reason limit again before it is reported. The model is not written
  // here; only edited carries the text.
  const QString cut = ui::ToQString(CutReasonText(ui::FromQString(text)));
  emit const_cast<ResultGridDelegate*>(this)->edited(QPersistentModelIndex(index), cut);
}

void ResultGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const {
  // The editor covers the whole cell, including the drop-list arrow.
  editor->setGeometry(option.rect);
}

bool ResultGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
  const bool button = index.data(kButtonRole).toBool();
  // A check box acts only when the model also flags the item as user-checkable.
  const bool checkable =
      index.data(Qt::CheckStateRole).isValid() && (index.flags() & Qt::ItemIsUserCheckable);
  if (!button && !checkable)
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  bool act = false;
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Only a left-button release inside the cell acts, so pressing and then dragging out does
    // nothing.
    act = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Space acts on both kinds of cell, while Return and Enter act only on buttons.
    act = key == Qt::Key_Space || (button && (key == Qt::Key_Return || key == Qt::Key_Enter));
  } else if (event->type() == QEvent::MouseButtonDblClick) {
    return true;  // each click acts when the button is released
  }
  // Other events on these cells, such as the press itself, are passed back to the view.
  if (!act)
    return false;
  if (checkable) {
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Checked becomes Unchecked. Any other state, partial included, becomes Checked.
    model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }
  emit clicked(QPersistentModelIndex(index));
  return true;
}

bool ResultGridDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QWidget*>(object);
  if (editor == nullptr || event->type() != QEvent::KeyPress)
    return QStyledItemDelegate::eventFilter(object, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
  auto* combo = qobject_cast<QComboBox*>(editor);
  // Up and Down leave only a combo box whose list is closed, and only without Alt, which opens the
  // list. A line edit keeps these keys.
  const bool arrow = (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
                     !(key->modifiers() & Qt::AltModifier) && combo != nullptr &&
                     !(combo->view() != nullptr && combo->view()->isVisible());
  // The grid is the editor's viewport's owner.
  QWidget* viewport = editor->parentWidget();
  // The editor's parent is the viewport, whose parent is the view. An editor placed anywhere else
  // keeps its keys.
  auto* view = viewport != nullptr ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
  if (view == nullptr || (!tab && !arrow))
    return QStyledItemDelegate::eventFilter(object, event);
  // Going backward is either Backtab or any Shift modifier.
  const bool backward = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
  // The key and modifiers are kept so that the same key can be rebuilt and sent to the view after
  // the editor closes.
  const int pressed = key->key();
  const Qt::KeyboardModifiers modifiers = key->modifiers();
  // Committing before closing lets setModelData report the typed text while the editor still
  // exists.
  emit commitData(editor);
  emit closeEditor(editor, QAbstractItemDelegate::NoHint);
  if (tab) {
    MoveFocusOn(view, backward);
  } else {
    // The focus goes back to the view, which then gets the same arrow key and moves its current
    // row.
    view->setFocus();
    QKeyEvent move(QEvent::KeyPress, pressed, modifiers);
    QCoreApplication::sendEvent(view, &move);
  }
  // Returning true means the editor itself never sees the key.
  return true;
}

void MoveFocusOn(QWidget* widget, bool backward) {
  // A synthetic Tab, or Shift+Backtab, is sent to the widget, whose own focus handling moves to
  // the next or previous control.
  QKeyEvent tab(QEvent::KeyPress, backward ? Qt::Key_Backtab : Qt::Key_Tab,
                backward ? Qt::ShiftModifier : Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &tab);
}

bool PassCtrlTab(QWidget* grid, const QKeyEvent* event) {
  const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
  // Only Tab and Backtab held with Ctrl are taken. A plain Tab goes on to the grid.
  if (!tab || !(event->modifiers() & Qt::ControlModifier))
    return false;
  MoveFocusOn(grid, event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier));
  return true;
}

bool SendToDelegate(QAbstractItemView* view, const QModelIndex& index, QEvent* event) {
  if (event == nullptr || !index.isValid())
    return false;
  QStyleOptionViewItem option;
  // The option is built from the view's viewport with the cell's visual rect, so the delegate's
  // tests on the mouse position match the screen.
  option.initFrom(view->viewport());
  option.rect = view->visualRect(index);
  option.widget = view;
  // When the delegate declines the event, it is left to the caller and nothing is repainted.
  if (!view->itemDelegateForIndex(index)->editorEvent(event, view->model(), option, index))
    return false;
  // Only the cell is repainted, so a toggled check box shows at once.
  view->viewport()->update(option.rect);
  return true;
}

}  // namespace results
