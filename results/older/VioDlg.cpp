#include "results/older/VioDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

#include "check/hosts/ResultWindowHost.h"
#include "platform/text/Text.h"
#include "results/older/OlderDetail.h"
#include "results/older/OlderListCells.h"
#include "results/older/ReasonEdit.h"
#include "results/window/ReasonTextValidator.h"
#include "results/window/ResultGridDelegate.h"
#include "results/window/ResultWindowLayout.h"
#include "results/window/ResultWindowSteps.h"
#include "ui/controls/DialogUnits.h"
#include "ui/controls/ResListCtrl.h"
#include "ui/messages/QtText.h"
#include "ui/popups/AutoCompleteDlg.h"

namespace results {

using check::C점검결과;
using ui::FromQString;
using ui::ToQString;

CVioDlg* g_pCurVioDlg = nullptr;

namespace {

// The template's rectangles in pixels, on the same grid as the other windows.
QRect Rect315(int x, int y, int w, int h) {
  return ui::DialogRect(x, y, w, h);
}

QFont DialogFont() {
  QFont font;
  font.setFamilies({QStringLiteral("GulimChe"), QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding"),
                    QStringLiteral("NanumBarunGothic"), QStringLiteral("NanumGothic")});
  font.setPixelSize(12);
  return font;
}

// The template's texts that nothing changes.
struct StaticText {
  const char16_t* text;
  int x, y, w, h;
};
constexpr StaticText kStatics[] = {
    {u"*클릭시 사유입력", 9, 121, 64, 8},
    {u"*복용약품 : 구분이 처방전내인 경우에는 입력약품을 말합니다.", 9, 134, 292, 8},
    {u"*안전성서한 관련 의약품은 좌측 체크박스 클릭시 오늘 하루 정보를 제공하지 않습니다.", 9, 147, 338, 8},
    {u"예외사유코드", 23, 329, 49, 8},
    {u"예외사유내용", 23, 346, 49, 8},
};

// The detail pane's fields: id, label, where the label starts, the field's place, alignment.
struct DetailLayout {
  int id;
  const char16_t* label;
  int labelLeft;
  int x, y, w, h;
  Qt::Alignment alignment;
  bool multiLine;
};
constexpr DetailLayout kDetailFields[] = {
    {kDetailDrugName, u"입 력 약 품", 9, 67, 178, 192, 12, Qt::AlignLeft, false},
    {kDetailIngredient, u"성분명", 262, 299, 177, 222, 12, Qt::AlignLeft, false},
    {kDetailOtherDrugName, u"복 용 약 품", 9, 67, 194, 192, 12, Qt::AlignLeft, false},
    {kDetailOtherIngredient, u"성분명", 262, 299, 193, 222, 12, Qt::AlignLeft, false},
    {kDetailMessage, u"DUR점검내용", 9, 67, 209, 252, 12, Qt::AlignLeft, false},
    {kDetailDailyDose, u"1일투여량", 9, 67, 224, 61, 12, Qt::AlignRight, false},
    {kDetailTotalDays, u"총투여일수", 130, 179, 224, 61, 12, Qt::AlignRight, false},
    {kDetailPrescribedOn, u"처방일자", 243, 286, 224, 81, 12, Qt::AlignHCenter, false},
    {kDetailDispensedOn, u"조제일자", 370, 414, 224, 81, 12, Qt::AlignHCenter, false},
    {kDetailNotice, u"약품상세정보", 9, 67, 239, 456, 32, Qt::AlignLeft, true},
    {kDetailPrescriber, u"처방기관종별", 9, 67, 275, 118, 12, Qt::AlignLeft, false},
    {kDetailPrescriberTel, u"연락처", 187, 218, 275, 62, 12, Qt::AlignHCenter, false},
    {kDetailDoctor, u"처방의료인", 282, 327, 275, 45, 12, Qt::AlignHCenter, false},
    {kDetailPrescribedAt, u"전송시각", 374, 413, 275, 110, 12, Qt::AlignHCenter, false},
    {kDetailDispenser, u"조제기관명", 9, 67, 291, 118, 12, Qt::AlignLeft, false},
    {kDetailDispenserTel, u"연락처", 187, 218, 291, 62, 12, Qt::AlignHCenter, false},
    {kDetailPharmacist, u"조제약사", 282, 327, 291, 45, 12, Qt::AlignHCenter, false},
    {kDetailDispensedAt, u"전송시각", 374, 413, 291, 110, 12, Qt::AlignHCenter, false},
};
constexpr int kLabelGap = 3;  // dialog units between a label and its field

// The band between the reason group box and the buttons where the support line is painted.
constexpr int kSupportTop = 366;
constexpr int kSupportHeight = 30;
// The template's size, the result list's place and the top of the band below the reason box.
constexpr int kTemplateWidth = 538;
constexpr int kTemplateHeight = 419;
constexpr int kListTop = 7;
constexpr int kListHeight = 107;
constexpr int kBandTop = 361;
// The list keeps its heading and a row or two on a low screen.
constexpr int kListLeastHeight = 32;

constexpr char16_t kConfirmOnlyText[] = u"확인";

QLabel* MakeLabel(QWidget* parent, const char16_t* text, const QRect& at, Qt::Alignment alignment) {
  auto* label = new QLabel(ToQString(text), parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment | Qt::AlignVCenter);
  // A line of the font is a little higher than the template's 8 units: the label keeps its middle.
  QRect rect = at;
  const int need = label->sizeHint().height();
  if (rect.height() < need)
    rect.adjust(0, -(need - rect.height()) / 2, 0, need - rect.height() - (need - rect.height()) / 2);
  label->setGeometry(rect);
  return label;
}

QPushButton* MakeButton(QWidget* parent, int id, const char16_t* text, const QRect& at) {
  auto* button = new QPushButton(ToQString(text), parent);
  button->setObjectName(QString::number(id));
  button->setGeometry(at);
  return button;
}

QCheckBox* MakeBox(QWidget* parent, int id, const char16_t* text, const QRect& at) {
  auto* box = new QCheckBox(ToQString(text), parent);
  box->setObjectName(QString::number(id));
  QRect rect = at;
  const int need = box->sizeHint().height();
  if (rect.height() < need)
    rect.adjust(0, -(need - rect.height()) / 2, 0, need - rect.height() - (need - rect.height()) / 2);
  box->setGeometry(rect);
  return box;
}

// A control whose text needs more room than the template gives grows to its width; one that would then
// pass `right` moves left instead.
void FitWidth(QWidget* control, int right) {
  QRect rect = control->geometry();
  rect.setWidth(std::max(rect.width(), control->sizeHint().width()));
  if (rect.right() >= right)
    rect.moveRight(right - 1);
  control->setGeometry(rect);
}

// The first `limit` characters of a text, never half of a surrogate pair.
std::u16string CutText(std::u16string text, size_t limit) {
  if (text.size() > limit) {
    text.resize(limit);
    if (QChar::isHighSurrogate(text.back()))
      text.pop_back();
  }
  return text;
}

}  // namespace

CVioDlg::CVioDlg() : CVioDlg(Services()) {}

CVioDlg::CVioDlg(Services services) : ResultWindow(kTemplateId, ResultWindowFlavour::kOlder, services) {
  setFont(DialogFont());
  setFixedSize(ui::DialogUnitsX(kTemplateWidth), ui::DialogUnitsY(kTemplateHeight));
  BuildControls();
}

CVioDlg::~CVioDlg() {
  EndWindow();
  check::g_tickResultWindow = 0;
  // The list asks the session for its cells: it goes first.
  delete m_list;
  m_list = nullptr;
  m_session.reset();
}

void CVioDlg::BuildControls() {
  m_list = new ui::CResListCtrl(this);
  m_list->setObjectName(QString::number(kListId));
  m_list->setGeometry(Rect315(7, kListTop, 524, kListHeight));
  m_list->SetShowSelectionAlways(true);
  m_list->SetItemInfoProvider([this](ui::QuickListItemInfo& info) { OnItemInfo(info); });
  // Tab leaves the list for the reason controls; the arrows move the selection.
  m_list->setTabKeyNavigation(false);
  m_list->installEventFilter(this);

  for (const StaticText& s : kStatics)
    MakeLabel(this, s.text, Rect315(s.x, s.y, s.w, s.h), Qt::AlignLeft);
  m_chkCodeR = MakeBox(this, kCodeRId, u"사유코드 R 적용(입원코드)", Rect315(299, 121, 112, 10));
  m_chkCodeR->hide();
  m_chkBatch = MakeBox(this, kBatchId, u"일괄 사유 사용(Text입력시)", Rect315(416, 121, 115, 10));
  m_chkPrevious = MakeBox(this, kPreviousId, u"기존DUR점검결과에 따른 사유보기", Rect315(379, 146, 147, 10));
  // The boxes of one line keep their order when their texts need more room: right to left.
  const int rightEdge = ui::DialogUnitsX(531);
  FitWidth(m_chkBatch, rightEdge);
  FitWidth(m_chkCodeR, m_chkBatch->x() - ui::DialogUnitsX(4));
  FitWidth(m_chkPrevious, rightEdge);

  auto* pane = new QGroupBox(QStringLiteral("점검결과정보"), this);
  pane->setGeometry(Rect315(7, 162, 524, 147));
  pane->lower();
  for (const DetailLayout& f : kDetailFields)
    MakeDetailField(f.id, f.label, f.labelLeft, f.x, f.y, f.w, f.h, f.alignment, f.multiLine);

  auto* reasonBox = new QGroupBox(QStringLiteral("예외사유입력"), this);
  reasonBox->setGeometry(Rect315(7, 315, 524, 46));
  reasonBox->lower();
  m_combo = new QComboBox(this);
  m_combo->setObjectName(QString::number(kCodeComboId));
  m_combo->setGeometry(Rect315(80, 327, 439, 12));
  m_combo->setEditable(false);
  m_combo->setEnabled(false);
  m_edit = new CReasonEdit(this);
  m_edit->setObjectName(QString::number(kReasonEditId));
  m_edit->setGeometry(Rect315(80, 344, 439, 12));
  m_edit->setEnabled(false);
  m_edit->installEventFilter(this);
  GuardReasonEditor(m_edit);

  m_btnUpdate = MakeButton(this, kUpdateId, u"Update check", Rect315(283, 400, 79, 14));
  m_status = new QLabel(QStringLiteral("___"), this);
  m_status->setObjectName(QString::number(kStatusId));
  m_status->setTextFormat(Qt::PlainText);
  m_status->setGeometry(Rect315(7, 400, 268, 14));
  m_btnOk = MakeButton(this, kOkId, u"사유전송(확인)", Rect315(399, 401, 68, 13));
  m_btnCancel = MakeButton(this, kCancelId, u"취소", Rect315(481, 401, 50, 13));
  FitWidth(m_btnCancel, rightEdge + 1);
  FitWidth(m_btnOk, m_btnCancel->x() - ui::DialogUnitsX(4));
  FitWidth(m_btnUpdate, m_btnOk->x() - ui::DialogUnitsX(4));

  for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    m_templateRects.emplace_back(control, control->geometry());

  connect(m_list, &ui::CQuickList::qlClick, this, [this](const ui::QlClick& c) { OnListCellClick(c); });
  connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { OnListClick(i.row()); });
  connect(m_combo, &QComboBox::activated, this, [this](int index) { OnReasonCodeChange(index); });
  connect(m_edit, &CReasonEdit::typed, this, [this] { OnChangeReason(); });
  connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_btnUpdate, &QPushButton::clicked, this, [this] { m_machine->OnUpdateCheck(); });
  connect(m_chkBatch, &QCheckBox::clicked, this, [this](bool checked) { OnBatchReason(checked); });
  connect(m_chkCodeR, &QCheckBox::clicked, this, [this](bool checked) { OnReasonCodeR(checked); });
  connect(m_chkPrevious, &QCheckBox::clicked, this, [this](bool checked) { OnViewPreviousReasons(checked); });
}

QTextEdit* CVioDlg::MakeDetailField(int id, const char16_t* label, int labelLeft, int x, int y, int w, int h,
                                    Qt::Alignment alignment, bool multiLine) {
  MakeLabel(this, label, Rect315(labelLeft, y + 2, x - kLabelGap - labelLeft, 8), Qt::AlignRight);
  auto* field = new QTextEdit(this);
  field->setObjectName(QString::number(id));
  field->setGeometry(Rect315(x, y, w, h));
  field->setReadOnly(true);
  // Read by the eye, selected with the mouse: Tab goes from the list straight on to the reason controls.
  field->setFocusPolicy(Qt::ClickFocus);
  field->setAcceptRichText(false);
  field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field->setVerticalScrollBarPolicy(multiLine ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  field->setLineWrapMode(multiLine ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  field->document()->setDocumentMargin(1);
  QTextOption option = field->document()->defaultTextOption();
  option.setAlignment(alignment);
  // A single-line field shows the start of a long text on its one line.
  option.setWrapMode(multiLine ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  field->document()->setDefaultTextOption(option);
  return field;
}

QTextEdit* CVioDlg::DetailField(int id) const {
  return qobject_cast<QTextEdit*>(Control(id));
}

// --- Opening -------------------------------------------------------------------------------------

bool CVioDlg::OnInitDialog() {
  m_bInitialised = true;
  // Centred on the screen (integer halves), on top, fitted to it, shown before the first row is made
  // current.
  FitToScreen();
  show();

  m_list->InitColumns();

  m_session = std::make_unique<OlderReasonSession>(SessionInputs(), SessionServices());

  if (m_bConfirmOnly)
    m_btnOk->setText(ToQString(kConfirmOnlyText));
  if (m_bHideCancel)
    m_btnCancel->hide();
  // The detail fields on the button face.
  for (const DetailLayout& f : kDetailFields) {
    QTextEdit* field = DetailField(f.id);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    field->setPalette(palette);
  }
  if (m_pSuggest == nullptr) {
    m_pSuggest = new ui::CAutoCompleteDlg(this);
    m_pSuggest->hide();
    // Picks of this window's own pop-up, posted: handled after the click.
    connect(m_pSuggest, &ui::CAutoCompleteDlg::selectLb, this, [this](int row) { PickSuggestion(row); });
  }
  m_nSuggestSel = -1;
  m_bSettingText = false;

  // Copies of the findings, their exclusion entries, both reason stores trimmed.
  m_session->Open();
  const int count = m_session->RowCount();
  m_list->SetItemCount(count);
  // A finding that forbids the prescription keeps button 1 disabled for the whole window.
  for (int row = 0; row < count; ++row) {
    if (FindResult(row)->check.EXM_RST_GRD == "C")
      m_bSendRefused = true;
  }
  ApplyReasonControls();
  if (count > 0) {
    m_bFirstSelect = false;
    CReasonEdit::SetImeHangul(m_edit);
  }
  // Row 0 becomes current once the list shows the rows: the refusal of a forbidden finding waits for
  // the user above them.
  m_session->SelectFirstRow();
  ShowRuleOutcome();
  if (count > 0)
    MoveListTo(0);

  m_machine->Open();
  g_pCurVioDlg = this;
  LogOpeningTerm("VioDlg", m_clock);
  return true;
}

C점검결과* CVioDlg::FindResult(int row) {
  return m_session != nullptr ? m_session->FindResult(row) : nullptr;
}

// --- The list --------------------------------------------------------------------------------------

void CVioDlg::OnItemInfo(ui::QuickListItemInfo& info) {
  if (m_session == nullptr)
    return;
  const C점검결과* result = m_session->FindResult(info.item);
  if (result == nullptr)
    return;
  const std::vector<core::ReasonEntry>& entries = m_session->Entries();
  const bool excluded =
      info.item < static_cast<int>(entries.size()) && entries[static_cast<size_t>(info.item)].state != 0;
  FillOlderCellInfo(info, *result, excluded, m_nPrscClass);
}

void CVioDlg::OnListCellClick(const ui::QlClick& click) {
  if (m_session == nullptr || m_bEnded)
    return;
  if (click.onCheckBox) {
    const std::vector<core::ReasonEntry>& entries = m_session->Entries();
    if (click.item < 0 || click.item >= static_cast<int>(entries.size()))
      return;
    m_session->SetExcluded(click.item, entries[static_cast<size_t>(click.item)].state == 0);
    m_list->RedrawCellPart(ui::CQuickList::kPartCheckBox, click.item, click.item, click.subItem);
  } else if (click.onImage) {
    m_list->RedrawImages(click.item, click.item, click.subItem);
  }
}

void CVioDlg::OnListClick(int row) {
  if (m_session == nullptr || m_bEnded)
    return;
  ReadReasonIn();
  if (m_bFirstSelect && FindResult(row) != nullptr) {
    m_bFirstSelect = false;
    CReasonEdit::SetImeHangul(m_edit);
  }
  m_session->ClickResult(row);
  ShowRuleOutcome();
}

void CVioDlg::MoveListTo(int row) {
  const QModelIndex index = m_list->model()->index(row, 0);
  if (!index.isValid())
    return;
  // The selection mark moves: the row that had it loses selection and focus, this row gets both.
  m_list->selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_list->scrollTo(index);
  m_list->setFocus();
}

// --- The rules ---------------------------------------------------------------------------------------

void CVioDlg::ReadReasonIn() {
  m_session->SetEditText(FromQString(m_edit->text()));
}

void CVioDlg::ShowRuleOutcome() {
  const ReasonSessionEvents events = m_session->TakeEvents();
  if (events.hideSuggestions)
    HideSuggestions();
  ApplyControls();
  if (m_session->CurrentRow() != m_nDetailRow)
    ShowDetail(m_session->CurrentRow());
  // The list reads its cells anew; the selection stays where the user left it.
  if (m_list->GetItemCount() != m_session->RowCount())
    m_list->SetItemCount(m_session->RowCount());
  m_list->viewport()->update();
  if (events.moveToRow >= 0)
    MoveListTo(events.moveToRow);
  if (events.focusEdit)
    m_edit->setFocus();
}

void CVioDlg::ApplyControls() {
  ApplyReasonControls();
  const ReasonControls& c = m_session->Controls();

  QStringList items;
  for (const std::u16string& item : c.comboItems)
    items.push_back(ToQString(item));
  QStringList shown;
  for (int i = 0; i < m_combo->count(); ++i)
    shown.push_back(m_combo->itemText(i));
  if (items != shown) {
    m_combo->clear();
    m_combo->addItems(items);
  }
  m_combo->setCurrentIndex(c.comboSelection < m_combo->count() ? c.comboSelection : -1);
  m_combo->setEnabled(c.comboEnabled);

  if (FromQString(m_edit->text()) != c.editText)
    SetReasonText(c.editText);
  m_edit->setEnabled(c.editEnabled);
}

void CVioDlg::SetReasonText(const std::u16string& text) {
  // A text the window sets starts no search.
  m_bSettingText = true;
  m_edit->setText(ToQString(text));
  m_edit->end(false);
  m_bSettingText = false;
}

void CVioDlg::ShowDetail(int row) {
  m_nDetailRow = row;
  const C점검결과* result = FindResult(row);
  if (result == nullptr)
    return;
  const OlderDetail detail = MakeOlderDetail(*result);
  for (const OlderDetail::Field& f : detail.fields) {
    QTextEdit* field = DetailField(f.id);
    if (field == nullptr)
      continue;
    // Setting the text keeps the field's alignment and wrapping.
    const QTextOption option = field->document()->defaultTextOption();
    field->setPlainText(ToQString(f.text));
    field->document()->setDefaultTextOption(option);
    if (f.id != kDetailMessage || detail.markFrom < 0)
      continue;
    // The bracketed part in bold red on the field's own background.
    QTextCursor cursor(field->document());
    cursor.setPosition(detail.markFrom);
    cursor.setPosition(detail.markFrom + detail.markLength, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setForeground(QColor(255, 0, 0));
    format.setBackground(field->palette().color(QPalette::Button));
    cursor.mergeCharFormat(format);
  }
}

void CVioDlg::OnReasonCodeChange(int index) {
  if (m_session == nullptr || m_bEnded)
    return;
  ReadReasonIn();
  m_session->ReasonCodeChanged(index);
  ShowRuleOutcome();
}

void CVioDlg::AcceptReason() {
  ReadReasonIn();
  const AcceptOutcome outcome = m_session->AcceptReason(AcceptMode::kConfirming);
  ShowRuleOutcome();
  if (outcome == kAcceptConfirmed)
    accept();
}

void CVioDlg::OnOK() {
  if (m_session == nullptr || m_bEnded)
    return;
  HideSuggestions();
  ReadReasonIn();
  const ConfirmResult outcome = m_session->Confirm();
  ShowRuleOutcome();
  if (outcome == ConfirmResult::kConfirmed)
    accept();
  else if (outcome == ConfirmResult::kCancelled)
    reject();
}

void CVioDlg::OnBatchReason(bool checked) {
  if (m_session == nullptr || m_bEnded)
    return;
  ReadReasonIn();
  m_session->BatchReasonClicked(checked);
  ShowRuleOutcome();
}

void CVioDlg::OnReasonCodeR(bool checked) {
  if (m_session == nullptr || m_bEnded)
    return;
  ReadReasonIn();
  m_session->ReasonCodeRClicked(checked);
  ShowRuleOutcome();
}

void CVioDlg::OnViewPreviousReasons(bool checked) {
  if (m_session == nullptr || m_bEnded)
    return;
  ReadReasonIn();
  m_session->PreviousReasonsClicked(checked);
  ShowRuleOutcome();
}

// --- Suggestions -------------------------------------------------------------------------------------

void CVioDlg::HideSuggestions() {
  if (m_pSuggest != nullptr)
    m_pSuggest->ResetAndHide();
}

void CVioDlg::OnChangeReason() {
  if (m_bSettingText || m_bEnded)
    return;
  m_nSuggestSel = -1;
  WriteOnLB();
}

int CVioDlg::WriteOnLB() {
  if (m_nOngoingWriteOnDlg != 0 || m_pSuggest == nullptr)
    return 1;
  m_nOngoingWriteOnDlg = 1;
  int result = 0;
  // What the user sees, the syllable being composed included.
  const std::u16string text = CutText(FromQString(m_edit->ShownText()), kReasonReadLimit);
  if (text.empty()) {
    HideSuggestions();
    result = 2;
  } else {
    // A store that does not answer offers nothing, and is not waited for again while the user types;
    // the user is told when the typed reason is applied.
    std::vector<std::u16string> found;
    if (m_session != nullptr)
      m_session->RecentReasons().Find(text, found);
    m_strTypedText = text;
    m_nSuggestCount = std::min(static_cast<int>(found.size()), kShownSuggestions);
    if (m_nSuggestCount == 0) {
      HideSuggestions();
    } else {
      m_pSuggest->ResetContent();
      m_pSuggest->FillList(found);
      PlaceSuggestions(m_nSuggestCount);
      m_pSuggest->ShowNoActivate();
    }
  }
  m_nOngoingWriteOnDlg = 0;
  return result;
}

void CVioDlg::PlaceSuggestions(int rows) {
  // Under the reason edit, as wide as it.
  const QPoint corner = m_edit->mapToGlobal(QPoint(0, m_edit->height()));
  const int width = m_edit->width();
  const int height = rows * kSuggestionRowHeight + 4;
  m_pSuggest->setGeometry(corner.x(), corner.y(), width, height);
  m_pSuggest->List()->setGeometry(0, 0, width, height);
}

void CVioDlg::MoveSuggestion(int direction) {
  const int selected = m_pSuggest->GetCurSel();
  if (selected >= 0)
    m_nSuggestSel = selected;
  m_nSuggestSel += direction > 0 ? 1 : -1;
  const int count = m_pSuggest->GetCount();
  if (m_nSuggestSel == -2) {
    m_nSuggestSel = count - 1;
    m_pSuggest->SetCurSel(m_nSuggestSel);
    SetReasonText(m_pSuggest->GetText(m_nSuggestSel));
  } else if (m_nSuggestSel >= count || m_nSuggestSel == -1) {
    // Past either end: back to what was typed.
    m_pSuggest->SetCurSel(-1);
    m_nSuggestSel = -1;
    SetReasonText(m_strTypedText);
  } else {
    m_pSuggest->SetCurSel(m_nSuggestSel);
    SetReasonText(m_pSuggest->GetText(m_nSuggestSel));
  }
}

void CVioDlg::PickSuggestion(int row) {
  if (m_session == nullptr || m_bEnded || m_pSuggest == nullptr || row < 0 || row >= m_pSuggest->GetCount())
    return;
  SetReasonText(m_pSuggest->GetText(row));
  m_edit->setFocus();
  AcceptReason();
}

// --- Keys, timers, messages ------------------------------------------------------------------------------

bool CVioDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_list && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (PassCtrlTab(m_list, key))
      return true;
    // Enter in the list is the default button's, as in the standard window's grid (the list itself
    // would keep it).
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      PressDefaultButton();
      return true;
    }
  }
  if (watched == m_edit && event->type() == QEvent::KeyPress && !m_bEnded && m_session != nullptr) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
      // Taken whether the pop-up shows or not: the focus stays in the edit.
      if (m_pSuggest != nullptr && m_pSuggest->isVisible())
        MoveSuggestion(key == Qt::Key_Down ? 1 : -1);
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      m_edit->CommitComposition();
      AcceptReason();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CVioDlg::PressDefaultButton() {
  // Button 1's, also while a check without reasons hides it (then it cancels); a refused button
  // confirms nothing.
  if (m_bNoReasons || m_btnOk->isEnabled())
    OnOK();
}

void CVioDlg::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
      qobject_cast<QPushButton*>(focusWidget()) == nullptr) {
    // Enter outside the reason edit.
    PressDefaultButton();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CVioDlg::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  if (m_pSuggest != nullptr && m_pSuggest->isVisible())
    PlaceSuggestions(m_nSuggestCount);
}

void CVioDlg::FitToScreen() {
  const int height = ui::DialogUnitsY(kTemplateHeight);
  LayOutShorter(height - PlaceOnItsScreen(QSize(ui::DialogUnitsX(kTemplateWidth), height)).client.height());
  move(PlaceOnItsScreen(size()).frameTopLeft);
}

void CVioDlg::LayOutShorter(int cut) {
  // First from the band of the support line, which keeps one line of its text, then from the list.
  const int bandRoom = ui::DialogUnitsY(kSupportHeight) - fontMetrics().height();
  m_nBandCut = std::clamp(cut, 0, std::max(bandRoom, 0));
  m_nListCut =
      std::clamp(cut - m_nBandCut, 0, ui::DialogUnitsY(kListHeight) - ui::DialogUnitsY(kListLeastHeight));
  const int listBottom = ui::DialogUnitsY(kListTop + kListHeight);
  const int bandTop = ui::DialogUnitsY(kBandTop);
  for (const auto& [control, rect] : m_templateRects) {
    if (control == nullptr)
      continue;
    QRect at = rect;
    if (control == m_list)
      at.setHeight(at.height() - m_nListCut);
    else if (rect.top() >= listBottom)
      at.translate(0, -m_nListCut);
    if (rect.top() >= bandTop)
      at.translate(0, -m_nBandCut);
    control->setGeometry(at);
  }
  setFixedSize(ui::DialogUnitsX(kTemplateWidth), ui::DialogUnitsY(kTemplateHeight) - m_nListCut - m_nBandCut);
}

void CVioDlg::OnTimer(unsigned id) {
  // Fitted again where it does not fit with the frame the window manager has put around it by now.
  if (id == UpdateCheckMachine::TIMER_UPDATE_TICK && !m_bFitted) {
    m_bFitted = true;
    if (!FitsItsScreen())
      FitToScreen();
  }
  m_machine->OnTimer(id);
}

plat::LParam CVioDlg::WindowProc(unsigned id, plat::WParam wParam, plat::LParam lParam) {
  if (!m_bEnded)
    m_machine->OnMessage(id, wParam, lParam);
  return 0;
}

// --- Ending and painting --------------------------------------------------------------------------

void CVioDlg::OnEnding() {
  if (g_pCurVioDlg == this)
    g_pCurVioDlg = nullptr;
  HideSuggestions();
}

void CVioDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRect(0, ui::DialogUnitsY(kSupportTop) - m_nListCut, width(),
                         ui::DialogUnitsY(kSupportHeight) - m_nBandCut),
                   Qt::AlignCenter, ToQString(SupportText()));
}

}  // namespace results
