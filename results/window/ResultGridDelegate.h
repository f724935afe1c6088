#pragma once
// How the result window's two grids draw and edit their cells. Drawing follows the model's roles:
// background, label border, picture, check box, push button, marked text runs (painted here; server
// text is never markup) and the drop-list mark. Editing: a drop list is a QComboBox editor whose pick
// (`activated`) is reported as picked(); a reason-text cell is an editable combo box over the
// registered reasons when it has a list, else a line edit; either lets in only what a reason may hold
// (ReasonTextValidator) and reports what was typed as edited(). Other cells have no editor.
//
// Keys in an editor: Tab (Ctrl+Tab, Shift+Tab) keeps what was typed and moves the focus out of the
// grid to the window's next control; Up and Down keep it too and go to the grid, which moves its
// current row (a drop list opens with Alt+Down, F4 or Space, never by the arrows alone).
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QKeyEvent;

namespace results {

class ResultGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit ResultGridDelegate(QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

 signals:
  // An item of a cell's drop list was picked.
  void picked(const QPersistentModelIndex& index, int item, const QString& text);
  // A text was typed into a reason-text cell and accepted (already held to the reason limit).
  void edited(const QPersistentModelIndex& index, const QString& text);
  // A push-button cell or a check-box cell was clicked.
  void clicked(const QPersistentModelIndex& index);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool eventFilter(QObject* object, QEvent* event) override;
};

// Moves the focus from `widget` to the window's next control (the previous one with `backward`), as
// Tab does.
void MoveFocusOn(QWidget* widget, bool backward);
// Ctrl+Tab and Ctrl+Shift+Tab in a grid move the focus on like Tab and Shift+Tab (which a grid gives
// up itself once its tab-key navigation is off; its cells keep the arrow keys). True when `event` was
// one of them.
bool PassCtrlTab(QWidget* grid, const QKeyEvent* event);

// Hands an event on a cell of `view` to its delegate (what a view does before it opens an editor), for
// views that open no editor there; true when the delegate took it.
bool SendToDelegate(QAbstractItemView* view, const QModelIndex& index, QEvent* event);

}  // namespace results
