/*
 * Builds and runs a modal dialog where the user types a reason text, registers it in a grid,
 * changes a registered row, or takes one from the recently used reasons. Each change the user
 * makes in the reason edit triggers WriteOnLB. It searches the recent-reason book and shows the
 * matches in a pop-up under the edit. The event filter turns Up and Down into MoveLbSelection, and
 * Enter into CommitReasonText, which saves the text through SaveRecentReason. Build must run
 * before OnInitDialog, which captures the geometry that resizeEvent later offsets. Closing goes
 * through done, which hides the pop-up and notifies the owner once.
 */
#include "dialogs/reasons/ReasonRecordDlg.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

#include "core/reasons/ReasonStores.h"
#include "core/reasons/ReasonTables.h"
#include "core/reasons/ReasonText.h"
#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "core/text/WhiteSpace.h"
#include "dialogs/reasons/ReasonGrid.h"
#include "platform/text/Text.h"
#include "results/older/ReasonEdit.h"
#include "ui/controls/DialogUnits.h"
#include "ui/messages/MessageSink.h"
#include "ui/messages/QtText.h"
#include "ui/popups/AutoCompleteDlg.h"

namespace dialogs {

namespace {

// The edit hands out its first 199 characters for suggestions and saving.
constexpr size_t kEditReadLimit = 199;

// Qt takes the first of these families that is installed. The pixel size stays 12 whatever the
// screen scale.
QFont DialogFont() {
  QFont font;
  font.setFamilies({QStringLiteral("GulimChe"), QStringLiteral("굴림체"), QStringLiteral("NanumBarunGothic"),
                    QStringLiteral("NanumGothic")});
  font.setPixelSize(12);
  return font;
}

// Only the end is stripped: "ab  " becomes "ab", and an all-space text becomes empty, which
// OnInitDialog then leaves out of the combo box.
std::u16string TrimRight(std::u16string text) {
  while (!text.empty() && core::IsWideSpace(text.back()))
    text.pop_back();
  return text;
}

// "<text> (<length>)"
std::u16string WithLength(std::string_view text, size_t length) {
  // For example, ("x", 205) gives "x (205)".
  return plat::Utf8ToUtf16(std::string(text) + " (" + std::to_string(length) + ")");
}

}  // namespace

CReasonRecordDlg::CReasonRecordDlg(QWidget* parent)
    : QDialog(parent), m_dbPath(core::g_cfgDur->m_strLocalDbPathUtf8), m_recent(m_dbPath, false) {
  setObjectName(QStringLiteral("CReasonRecordDlg"));
  setWindowTitle(QStringLiteral("사유관리"));
  setFont(DialogFont());
  Build();
}

CReasonRecordDlg::~CReasonRecordDlg() = default;

void CReasonRecordDlg::Build() {
  using ui::DialogRect;
  // A widget placed with id 0 is not registered. Every other id is stored in m_controls and also
  // used as the object name, so Control(id) can find it later.
  auto place = [this](QWidget* widget, int id, const QRect& rect) {
    widget->setGeometry(rect);
    if (id != 0) {
      widget->setObjectName(QString::number(id));
      m_controls[id] = widget;
    }
    return widget;
  };
  auto button = [&](int id, const QString& text, const QRect& rect) {
    auto* b = new QPushButton(text, this);
    // No button becomes the default when focused, so Enter reaches only the Close button made
    // default below.
    b->setAutoDefault(false);
    place(b, id, rect);
    return b;
  };

  m_editReason = new QPlainTextEdit(this);
  // No wrap and no scroll bars make the plain-text edit look like one line. Tab moves focus
  // instead of inserting a tab.
  m_editReason->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_editReason->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_editReason->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_editReason->setTabChangesFocus(true);
  place(m_editReason, kReasonEditId, DialogRect(27, 22, 488, 26));
  place(new QLabel(QStringLiteral("자주 사용하는 사유를 등록하여 사용하십시오(200자이내)"), this), 0,
        DialogRect(31, 8, 208, 10));
  m_grid = new CReasonGrid(m_dbPath, this);
  m_grid->setFrameShadow(QFrame::Sunken);
  place(m_grid, kGridId, DialogRect(27, 74, 488, 171));
  auto* up = button(kUpId, QStringLiteral("▲"), DialogRect(3, 103, 18, 37));
  auto* down = button(kDownId, QStringLiteral("▼"), DialogRect(3, 145, 18, 37));
  auto* selectAll = button(kSelectAllId, QStringLiteral("전체 선택"), DialogRect(234, 265, 63, 17));
  auto* deselectAll = button(kDeselectAllId, QStringLiteral("선택 취소"), DialogRect(301, 265, 63, 17));
  auto* deleteSelected = button(kDeleteId, QStringLiteral("선택 삭제"), DialogRect(369, 265, 63, 17));
  auto* registerButton = button(kRegisterId, QStringLiteral("등록"), DialogRect(454, 54, 63, 17));
  m_editNumber = new QLineEdit(this);
  m_editNumber->setAlignment(Qt::AlignCenter);
  // The number edit stays hidden and disabled. It only holds the row number that EditRegisteredRow
  // writes.
  m_editNumber->setEnabled(false);
  m_editNumber->hide();
  place(m_editNumber, kNumberEditId, DialogRect(159, 58, 30, 12));
  auto* index = new QLabel(QStringLiteral("Index"), this);
  index->setAlignment(Qt::AlignCenter);
  index->hide();
  place(index, 0, DialogRect(120, 58, 31, 10));
  auto* modify = button(kModifyId, QStringLiteral("수정"), DialogRect(27, 54, 63, 17));
  // Modify stays off until EditRegisteredRow turns it on.
  modify->setEnabled(false);
  place(new QLabel(QStringLiteral("항목을 더블클릭하여 내용을 수정 할수 있습니다."), this), kHintId,
        DialogRect(29, 270, 183, 10));
  auto* close = button(kCloseId, QStringLiteral("닫기"), DialogRect(454, 265, 63, 17));
  close->setDefault(true);
  place(new QLabel(QStringLiteral("최근사용한 사유들"), this), 0, DialogRect(266, 8, 68, 10));
  m_cbRecent = new QComboBox(this);
  m_cbRecent->setEditable(true);
  // The user can type in the combo box, but typed text is never added as an item.
  m_cbRecent->setInsertPolicy(QComboBox::NoInsert);
  place(m_cbRecent, kRecentId, DialogRect(336, 7, 179, 16));

  // The template's tab order is the order of creation above.
  connect(registerButton, &QPushButton::clicked, this, &CReasonRecordDlg::OnBnClickedRegister);
  connect(modify, &QPushButton::clicked, this, &CReasonRecordDlg::OnBnClickedModify);
  connect(selectAll, &QPushButton::clicked, m_grid, &CReasonGrid::SelectAll);
  connect(deselectAll, &QPushButton::clicked, m_grid, &CReasonGrid::DeselectAll);
  connect(deleteSelected, &QPushButton::clicked, m_grid, &CReasonGrid::DeleteSelected);
  connect(up, &QPushButton::clicked, m_grid, &CReasonGrid::MoveUp);
  connect(down, &QPushButton::clicked, m_grid, &CReasonGrid::MoveDown);
  connect(close, &QPushButton::clicked, this, &CReasonRecordDlg::OnBnClickedClose);
  connect(m_editReason, &QPlainTextEdit::textChanged, this, &CReasonRecordDlg::OnChangeReason);
  connect(m_cbRecent, &QComboBox::activated, this, &CReasonRecordDlg::OnCbnSelchangeRecent);
  // The filter sees the edit's key and input-method events before the edit handles them.
  m_editReason->installEventFilter(this);

  const QRect client = DialogRect(0, 0, 525, 290);
  setMinimumSize(kMinWidth, kMinHeight);
  setMaximumSize(kMaxWidth, kMaxHeight);
  // DialogRect converts dialog units. When the template size comes out below 785×500, the minimum
  // wins.
  resize(std::max(client.width(), kMinWidth), std::max(client.height(), kMinHeight));
}

// Returns nullptr for ids never placed or placed with id 0.
QWidget* CReasonRecordDlg::Control(int id) const {
  const auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

int CReasonRecordDlg::DoModal() {
  // The user-interface thread answers every billing program while the dialog is open: a store that
  // another program holds is waited for as long as a call would, never a minute.
  const core::CDurDb::CallWaitScope bounded;
  // OnInitDialog runs before exec, so geometry and the combo box are ready when the loop starts.
  OnInitDialog();
  return exec();
}

bool CReasonRecordDlg::OnInitDialog() {
  // A second DoModal skips everything below, so the combo box is not filled twice and the pop-up
  // is not made again.
  if (m_bInitialized)
    return true;
  // Captured after Build's resize. resizeEvent measures every later size against these rectangles.
  m_rcLayout[kClientRect] = rect();
  m_grid->OnSetup();
  m_grid->SetDialog(this);
  m_rcLayout[kGridRect] = m_grid->geometry();
  m_rcLayout[kRegisterRect] = Control(kRegisterId)->geometry();
  m_rcLayout[kSelectRect] = Control(kSelectAllId)->geometry();
  m_rcLayout[kDeselectRect] = Control(kDeselectAllId)->geometry();
  m_rcLayout[kDeleteRect] = Control(kDeleteId)->geometry();
  m_rcLayout[kHintRect] = Control(kHintId)->geometry();
  m_rcLayout[kCloseRect] = Control(kCloseId)->geometry();

  if (!m_pAutoComplete) {
    m_pAutoComplete = new ui::CAutoCompleteDlg(this);
    m_pAutoComplete->hide();
    // A pick arrives posted, at the dialog's next turn of its event loop.
    connect(m_pAutoComplete, &ui::CAutoCompleteDlg::selectLb, this, &CReasonRecordDlg::OnSelectLb);
  }
  m_nLbSel = -1;
  m_bSelfEdit = 0;

  // Runs before the recent reasons are loaded, so the combo box reads the tables after the trim.
  core::TrimReasonTables(m_dbPath);
  std::vector<std::u16string> recent;
  core::LoadRecentReasons(recent, m_dbPath);
  for (const std::u16string& text : recent) {
    const std::u16string trimmed = TrimRight(text);
    if (!trimmed.empty())
      m_cbRecent->addItem(ui::ToQString(trimmed));
  }
  // The editable combo box starts blank instead of showing its first reason.
  m_cbRecent->setCurrentIndex(-1);
  // Hangul input in the reason edit is the input method's choice here: no mode is forced.
  m_bFirstOpen = false;
  m_bInitialized = true;
  m_editReason->setFocus();
  return true;
}

// With whole false, a 250-character text yields its first 199 characters. Register and Modify pass
// true so the 200-character limit sees the full length.
std::u16string CReasonRecordDlg::EditText(bool whole) const {
  std::u16string text = ui::FromQString(m_editReason->toPlainText());
  if (!whole && text.size() > kEditReadLimit)
    text.resize(kEditReadLimit);
  return text;
}

// With self true, m_bSelfEdit is set around setPlainText. The textChanged handler then returns
// early, so no new search runs and m_nLbSel is not reset. With self false (a grid row, a combo
// pick), the search runs.
void CReasonRecordDlg::SetEditText(const std::u16string& text, bool self) {
  if (self)
    m_bSelfEdit = 1;
  m_editReason->setPlainText(ui::ToQString(text));
  if (self) {
    m_bSelfEdit = 0;
    QTextCursor caret = m_editReason->textCursor();
    caret.movePosition(QTextCursor::End);
    m_editReason->setTextCursor(caret);
    m_editReason->ensureCursorVisible();
  }
}

void CReasonRecordDlg::HideSuggestions() {
  if (m_pAutoComplete)
    m_pAutoComplete->ResetAndHide();
}

// Any change not made by SetEditText with self true restarts the walk: m_nLbSel goes to -1 and the
// suggestions are searched again.
void CReasonRecordDlg::OnChangeReason() {
  if (m_bSelfEdit)
    return;
  m_nLbSel = -1;
  WriteOnLB();
}

void CReasonRecordDlg::WriteOnLB() {
  // The flag stops a nested call while one is running. Nothing happens before OnInitDialog has
  // made the pop-up.
  if (m_nOngoingWriteOnDlg || !m_pAutoComplete)
    return;
  m_nOngoingWriteOnDlg = 1;
  const std::u16string text = EditText(false);
  if (text.empty()) {
    HideSuggestions();
  } else {
    // A store that does not answer offers nothing, and is not waited for again while the user types;
    // the user is told when the text is saved.
    std::vector<std::u16string> found;
    m_recent.Find(text, found);
    // Kept so MoveLbSelection can put the typed text back when the walk passes either end of the
    // list.
    m_strTyped = text;
    // Eight matches give shown 5 and a height of 5×13+4 = 69. All eight are still handed to
    // FillList.
    const int shown = std::min(static_cast<int>(found.size()), kShownSuggestions);
    if (shown == 0) {
      HideSuggestions();
    } else {
      // The edit's bottom-left corner in screen coordinates, so the top-level pop-up sits right
      // under the edit.
      const QPoint corner = m_editReason->mapToGlobal(QPoint(0, m_editReason->height()));
      const int width = m_editReason->width();
      const int height = shown * kSuggestionRowHeight + 4;
      m_pAutoComplete->ResetContent();
      m_pAutoComplete->FillList(found);
      m_pAutoComplete->setGeometry(corner.x(), corner.y(), width, height);
      m_pAutoComplete->List()->setGeometry(0, 0, width, height);
      m_pAutoComplete->ShowNoActivate();
    }
  }
  m_nOngoingWriteOnDlg = 0;
}

// Direction 1 is down; any other value is up, and the filter passes 2. With three rows the walk
// cycles typed text → 0 → 1 → 2 → typed text. Up from the typed text: -1 becomes -2, which wraps
// to row 2.
void CReasonRecordDlg::MoveLbSelection(int direction) {
  // A row selected in the pop-up, for example by mouse, replaces the stored index.
  const int selected = m_pAutoComplete->GetCurSel();
  if (selected >= 0)
    m_nLbSel = selected;
  m_nLbSel += direction == 1 ? 1 : -1;
  const int count = m_pAutoComplete->GetCount();
  if (m_nLbSel == -2) {
    m_nLbSel = count - 1;
    m_pAutoComplete->SetCurSel(m_nLbSel);
    SetEditText(m_pAutoComplete->GetText(m_nLbSel), true);
  } else if (m_nLbSel == count || m_nLbSel == -1) {
    m_pAutoComplete->SetCurSel(-1);
    m_nLbSel = -1;
    SetEditText(m_strTyped, true);
  } else {
    m_pAutoComplete->SetCurSel(m_nLbSel);
    SetEditText(m_pAutoComplete->GetText(m_nLbSel), true);
  }
}

void CReasonRecordDlg::OnSelectLb(int row) {
  if (!m_pAutoComplete)
    return;
  const std::u16string text = m_pAutoComplete->GetText(row);
  // self true, so placing the pick does not start a new search.
  SetEditText(text, true);
  m_editReason->setFocus();
  m_strReason = text;
  // CommitReasonText reads the edit again, so m_strReason ends as the edit's first 199 characters.
  CommitReasonText();
}

void CReasonRecordDlg::CommitReasonText() {
  // Hidden first, so a message box from the save does not appear with the pop-up still open.
  HideSuggestions();
  m_strReason = EditText(false);
  SaveRecentReason(m_strReason);
}

int CReasonRecordDlg::SaveRecentReason(const std::u16string& text) {
  // A text used again keeps the time of its first save here (the result windows refresh it). One the
  // store does not take now is stored later.
  switch (m_recent.Remember(text)) {
    case core::kReasonEmpty:
      return 1;
    case core::kReasonStoreFailed:
      ui::ShowMessageBox(u"DB ERR", ui::MB_OK);
      break;
    case core::kReasonNotOpened:
    case core::kReasonSaved:
      break;
  }
  // Once per dialog: the store did not answer, here or in a search while the user typed.
  if (m_recent.TakeUnansweredNotice())
    ui::ShowCommonMessage(core::kRecentReasonsUnansweredNotice);
  return 0;
}

void CReasonRecordDlg::Refuse(const std::u16string& text) {
  ui::ShowMessageBox(text, ui::MB_OK);
}

void CReasonRecordDlg::OnBnClickedRegister() {
  HideSuggestions();
  // The full text is trimmed, so the length check counts every character the user kept.
  m_strEdit = core::TrimWide(EditText(true));
  // The checks run in order: length, emptiness, grid full at 20 rows, then content. A
  // 205-character text is refused with "(205)" shown.
  if (m_strEdit.size() > static_cast<size_t>(kMaxLength))
    return Refuse(WithLength("200자 초과는 등록할수 없습니다.", m_strEdit.size()));
  if (m_strEdit.empty())
    return Refuse(u"입력이 없습니다.");
  if (m_grid->RowCount() >= kMaxRegistered)
    return Refuse(u"20개 이상은 등록할수 없습니다.");
  if (core::ValidateReasonText(m_strEdit) > 0)
    return Refuse(u"입력이 사유등록에 부적합 합니다.");
  m_strReason = m_strEdit;
  // Saved as recently used before AddReason, so a text the grid then refuses is still recorded as
  // recent.
  SaveRecentReason(m_strReason);
  bool added = false;
  m_grid->AddReason(m_strEdit, &added);
  if (!added)
    return;  // refused as already registered: the text stays for the user to change
  m_strEdit.clear();
  m_editReason->clear();
}

void CReasonRecordDlg::OnBnClickedModify() {
  m_strEdit = EditText(true);
  // The text is checked untrimmed, for length and emptiness only.
  if (m_strEdit.size() > static_cast<size_t>(kMaxLength))
    return Refuse(WithLength("200자 초과할수 없습니다.", m_strEdit.size()));
  if (m_strEdit.empty())
    return Refuse(u"입력이 없습니다");
  const bool modified = m_grid->ModifyStoredReason(m_strModifying, m_strEdit);
  // A row that went meanwhile leaves the typed text in the edit, to be registered instead.
  if (modified) {
    m_strEdit.clear();
    m_editReason->clear();
  }
  // Whatever the outcome, modify mode ends: the number is cleared, Modify goes off and Register
  // comes back on.
  m_strModifying.clear();
  m_editNumber->clear();
  Control(kModifyId)->setEnabled(false);
  Control(kRegisterId)->setEnabled(true);
}

void CReasonRecordDlg::EditRegisteredRow(const std::u16string& number, const std::u16string& text) {
  m_editNumber->setText(ui::ToQString(number));
  m_strModifying = text;
  // self false, so the row's text also brings up matching suggestions.
  SetEditText(text, false);
  Control(kModifyId)->setEnabled(true);
  Control(kRegisterId)->setEnabled(false);
}

void CReasonRecordDlg::OnCbnSelchangeRecent(int index) {
  const QString text = m_cbRecent->itemText(index);
  if (!text.isEmpty())
    SetEditText(ui::FromQString(text), false);
}

void CReasonRecordDlg::OnBnClickedClose() {
  HideSuggestions();
  done(QDialog::Accepted);
}

void CReasonRecordDlg::done(int result) {
  HideSuggestions();
  // QDialog::done runs first. m_bOwnerNotified then limits the owner's reload to the first call,
  // even if done is called again.
  QDialog::done(result);
  // WM_POPUP_RELOADREASONS: the owner reloads its reason lists before the modal loop returns.
  if (m_pOwner && !m_bOwnerNotified) {
    m_bOwnerNotified = true;
    m_pOwner->ReloadReasonLists();
  }
}

bool CReasonRecordDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_editReason && event->type() == QEvent::InputMethod)
    m_strComposing = static_cast<QInputMethodEvent*>(event)->preeditString();
  if (watched == m_editReason && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && m_pAutoComplete) {
      if (m_pAutoComplete->isVisible())
        MoveLbSelection(key == Qt::Key_Down ? 1 : 2);
      // Up and Down are consumed even when the pop-up is hidden, so they never move the caret.
      return true;
    }
    // Enter is consumed. No newline enters the edit, and the default Close button does not fire.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      results::CommitComposition(m_editReason, m_strComposing);
      CommitReasonText();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CReasonRecordDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Before OnInitDialog the rectangles are empty, so there is nothing to offset from.
  if (!m_bInitialized)
    return;
  // Going from 785×500 to 885×560 gives dx 100 and dy 60. The grid grows by 100×60, Register moves
  // right 100, the bottom buttons move right 100 and down 60, and the hint moves down 60 only.
  const int dx = width() - m_rcLayout[kClientRect].width();
  const int dy = height() - m_rcLayout[kClientRect].height();
  m_grid->setGeometry(m_rcLayout[kGridRect].adjusted(0, 0, dx, dy));
  const QRect edit = m_editReason->geometry();
  // The edit keeps its left edge and stretches to 15 pixels from the dialog's right edge.
  m_editReason->setGeometry(edit.left(), edit.top(), width() - kEditRightMargin - edit.left(), edit.height());
  Control(kRegisterId)->setGeometry(m_rcLayout[kRegisterRect].translated(dx, 0));
  Control(kSelectAllId)->setGeometry(m_rcLayout[kSelectRect].translated(dx, dy));
  Control(kDeselectAllId)->setGeometry(m_rcLayout[kDeselectRect].translated(dx, dy));
  Control(kDeleteId)->setGeometry(m_rcLayout[kDeleteRect].translated(dx, dy));
  Control(kCloseId)->setGeometry(m_rcLayout[kCloseRect].translated(dx, dy));
  Control(kHintId)->setGeometry(m_rcLayout[kHintRect].translated(0, dy));
  update();
}

}  // namespace dialogs
