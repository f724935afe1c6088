/*
 * Builds the pop-up body: a tool window that never takes the focus and holds one list. A subclass
 * of that list turns clicks and arrow-key moves into picks. Mouse moves over the window, the list
 * or its viewport reach eventFilter, which selects the row under the cursor through SetCurSel, so
 * hovering alone is never a pick.
 */
#include "ui/popups/PopupListDlg.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

#include <functional>
#include <utility>

#include "ui/controls/DialogUnits.h"
#include "ui/messages/QtText.h"

namespace ui {

namespace {

// Rows are as high as a line of the dialog font; the owners size the pop-up by this.
constexpr int kRowHeight = 13;
// The list box's sunken client edge.
constexpr int kEdgeWidth = 2;

// A list box that tells its pop-up of the selections the user makes: a press on a row, or an arrow
// key that moves the selection while the list has the focus.
class PopupList : public QListWidget {
 public:
  PopupList(QWidget* parent, std::function<void()> onPick)
      : QListWidget(parent), m_onPick(std::move(onPick)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    QListWidget::mousePressEvent(event);
    // The base handler runs first, so the press has already selected the row when the pick is
    // reported. A press below the last row is not a pick.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
      m_onPick();
  }
  void keyPressEvent(QKeyEvent* event) override {
    const QModelIndex before = currentIndex();
    QListWidget::keyPressEvent(event);
    // Only a key that really moved the current row is a pick; an arrow at the end of the list
    // reports nothing.
    if (currentIndex() != before && currentIndex().isValid())
      m_onPick();
  }

 private:
  std::function<void()> m_onPick;
};

}  // namespace

CPopupListDlg::CPopupListDlg(QWidget* owner)
    : QWidget(owner,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  setGeometry(DialogRect(0, 0, 81, 70));
  // The lambda calls the virtual pick, so each derived pop-up's own report runs when the user
  // acts.
  m_list = new PopupList(this, [this] { OnLbnSelchangeList(); });
  m_list->setObjectName(QString::number(kListId));
  m_list->setGeometry(DialogRect(17, 15, 39, 32));
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_list->setFrameShape(QFrame::Panel);
  m_list->setFrameShadow(QFrame::Sunken);
  m_list->setLineWidth(kEdgeWidth);
  m_list->setUniformItemSizes(true);
  m_list->setMouseTracking(true);
  m_list->viewport()->setMouseTracking(true);
  QFont font = m_list->font();
  // One pixel below the row height, so the text fits the rows of kRowHeight that FillList sets.
  font.setPixelSize(kRowHeight - 1);
  m_list->setFont(font);
  // Moves over the rows arrive at the viewport, not at the list or the window, so all three are
  // watched.
  installEventFilter(this);
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  hide();
}

void CPopupListDlg::FillList(const std::vector<std::u16string>& texts) {
  for (const std::u16string& text : texts) {
    auto* item = new QListWidgetItem(ToQString(text));
    item->setSizeHint(QSize(0, kRowHeight));
    m_list->addItem(item);
  }
}

void CPopupListDlg::ResetContent() {
  m_list->clear();
}

int CPopupListDlg::GetCount() const {
  return m_list->count();
}

int CPopupListDlg::GetCurSel() const {
  const QList<QListWidgetItem*> selected = m_list->selectedItems();
  return selected.isEmpty() ? -1 : m_list->row(selected.front());
}

void CPopupListDlg::SetCurSel(int row) {
  if (row < 0 || row >= m_list->count()) {
    m_list->clearSelection();
    m_list->setCurrentRow(-1);
    return;
  }
  m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  m_list->scrollToItem(m_list->item(row));
}

std::u16string CPopupListDlg::GetText(int row) const {
  const QListWidgetItem* item = m_list->item(row);
  return item ? FromQString(item->text()) : std::u16string();
}

void CPopupListDlg::ShowNoActivate() {
  show();
}

bool CPopupListDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove)
    HoverAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
  // The move is never consumed, so each watched widget still handles it.
  return QWidget::eventFilter(watched, event);
}

void CPopupListDlg::HoverAt(const QPoint& globalPos) {
  const QPoint inList = m_list->mapFromGlobal(globalPos);
  // The cursor anywhere off the list box, such as the window's margin around it, clears the
  // selection.
  if (!m_list->rect().contains(inList)) {
    SetCurSel(-1);
    return;
  }
  const QModelIndex index = m_list->indexAt(m_list->viewport()->mapFromGlobal(globalPos));
  // Over the list but below its last row, indexAt finds no row and the selection is cleared.
  SetCurSel(index.isValid() ? index.row() : -1);
}

}  // namespace ui
