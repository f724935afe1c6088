/*
 * Builds and drives the detail grid under the result grid. Its labels, spans and styles are set
 * once, ShowResult fills its values from one check result, and its two reason rows take a picked
 * code, a picked registered reason or a typed text. Each pick or edit writes the code and text
 * straight into the result's check record and then messages the owner window. The reason rows are
 * rebuilt from a DetailRecord that the owner fills, and the service cells run the chosen entry
 * through the ServiceOpener.
 */
#include "results/standard/StdPopupBottomGrid.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "platform/text/Text.h"
#include "results/rules/ReasonSessionText.h"
#include "results/standard/DetailServices.h"
#include "results/standard/StdPopupMessages.h"
#include "results/standard/StdPopupOwner.h"
#include "results/standard/StdPopupTopGrid.h"
#include "results/window/DetailFormat.h"
#include "results/window/ResultGridDelegate.h"
#include "ui/messages/QtText.h"

namespace results {

using check::C점검결과;
using ui::FromQString;
using ui::ToQString;

namespace {

constexpr int kRowHeight = 30;
constexpr int kNoticeRowHeight = 60;
constexpr uint32_t kLabelColour = 0xDFDFDF;
constexpr uint32_t kMessageColour = 0x0000FF;  // red
constexpr char16_t kServiceButtonText[] = u"서비스실행";

// Splits a newline-separated list into drop-list items; empty lines, including a trailing one, are
// dropped.
QStringList Lines(const std::u16string& text) {
  return ToQString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

CStdPopupBottomGrid::CStdPopupBottomGrid(StdPopupOwner& owner, CStdPopupTopGrid& top, ServiceOpener& opener,
                                         QWidget* parent)
    : QTableView(parent), m_owner(owner), m_top(top), m_opener(opener) {
  setObjectName(QString::number(kHostId));
  m_model = new DetailGridModel(this);
  m_delegate = new ResultGridDelegate(this);
  setModel(m_model);
  setItemDelegate(m_delegate);
  // Picks are routed by the cell's tag in OnPicked. Finished edits count only on the reason text
  // cell, and clicks run a service only on the service button.
  connect(m_delegate, &ResultGridDelegate::picked, this,
          [this](const QPersistentModelIndex& index, int, const QString& text) { OnPicked(index, text); });
  connect(m_delegate, &ResultGridDelegate::edited, this, &CStdPopupBottomGrid::OnEdited);
  connect(m_delegate, &ResultGridDelegate::clicked, this, [this](const QPersistentModelIndex& index) {
    if (index.isValid() && m_model->At(index.row(), index.column()).tag == kTagServiceButton)
      RunService();
  });

  horizontalHeader()->hide();
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // CurrentChanged offers an editor as soon as a cell becomes current; edit() below decides for
  // each cell and trigger whether one opens.
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::SelectedClicked);
  // Tab leaves the grid for the window's next control; the arrows move between the cells.
  setTabKeyNavigation(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Its ten rows fill the template's host static (which never changes its height) to the pixel; a
  // scroll bar would only take the columns' room.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SetUpLayout();
}

CStdPopupBottomGrid::~CStdPopupBottomGrid() = default;

void CStdPopupBottomGrid::SetLabel(int row, int column, const char16_t* text) {
  DetailGridModel::Cell& cell = m_model->At(row, column);
  // The cell is reset first, so a label never keeps an older tag, drop list or colour.
  cell = DetailGridModel::Cell();
  cell.text = ToQString(text);
  cell.label = true;
  cell.back = kLabelColour;
}

void CStdPopupBottomGrid::SetValue(int row, int column, const std::u16string& text) {
  m_model->At(row, column).text = ToQString(text);
}

void CStdPopupBottomGrid::SetUpLayout() {
  for (int row = 0; row < DetailGridModel::kRows; ++row)
    setRowHeight(row, row == kNoticeRow ? kNoticeRowHeight : kRowHeight);
  SetLabel(kMessageRow, 0, u"DUR점검내역");
  SetLabel(kDrugRow, 0, u"입 력 약 품");
  SetLabel(kDrugRow, 4, u"성분명");
  SetLabel(kOtherDrugRow, 0, u"복 용 약 품");
  SetLabel(kOtherDrugRow, 4, u"성분명");
  SetLabel(kDoseRow, 0, u"1일투여량");
  SetLabel(kDoseRow, 2, u"총투여일수");
  SetLabel(kDoseRow, 4, u"처방일자");
  SetLabel(kDoseRow, 6, u"조제일자");
  SetLabel(kNoticeRow, 0, u"약품상세정보");
  SetLabel(kPrescriberRow, 0, u"처방기관종별");
  SetLabel(kPrescriberRow, 2, u"연락처");
  SetLabel(kPrescriberRow, 4, u"처방의료인");
  SetLabel(kPrescriberRow, 6, u"전송시각");
  SetLabel(kDispenserRow, 0, u"조제기관종별");
  SetLabel(kDispenserRow, 2, u"연락처");
  SetLabel(kDispenserRow, 4, u"임부여부");
  SetLabel(kDispenserRow, 6, u"전송시각");
  SetLabel(kCodeRow, 0, u"예외사유코드");
  SetLabel(kCodeRow, 6, u"부가서비스");
  SetLabel(kTextRow, 0, u"예외사유내용");
  SetLabel(kEntryCheckRow, 0, u"DUR 기재사항 점검결과");

  // The prescriber's label in two sizes: "(병원급이상)" smaller and lighter.
  const QColor labelText(50, 50, 50);
  m_model->At(kPrescriberRow, 4).runs = {TextRun{QStringLiteral("처방의료인"), 12, 900, labelText},
                                         TextRun{QStringLiteral("(병원급이상)"), 10, 400, labelText}};

  DetailGridModel::Cell& message = m_model->At(kMessageRow, kValueColumn);
  message.boldValue = true;
  message.fore = kMessageColour;
  DetailGridModel::Cell& notice = m_model->At(kNoticeRow, kValueColumn);
  notice.boldValue = true;
  notice.fore = kMessageColour;
  notice.wrap = true;
  m_model->At(kEntryCheckRow, kValueColumn).wrap = true;
  m_model->At(kDoseRow, 1).alignRight = true;
  m_model->At(kDoseRow, 3).alignRight = true;

  // Joined cells.
  setSpan(kMessageRow, 1, 1, 7);
  setSpan(kDrugRow, 1, 1, 3);
  setSpan(kDrugRow, 5, 1, 3);
  setSpan(kOtherDrugRow, 1, 1, 3);
  setSpan(kOtherDrugRow, 5, 1, 3);
  setSpan(kNoticeRow, 1, 1, 7);
  setSpan(kCodeRow, 1, 1, 5);
  setSpan(kCodeRow, 6, 2, 1);
  setSpan(kTextRow, 1, 1, 5);
  setSpan(kEntryCheckRow, 1, 1, 7);
  FitColumns();
}

// --- Showing a row ---------------------------------------------------------------------------------

int CStdPopupBottomGrid::ShowResult(int row, const std::u16string& requestSide, C점검결과* result) {
  // A null result leaves the grid as it was and returns 0. Otherwise the row and result are kept
  // for the reason rows, and 1 is returned.
  if (result == nullptr)
    return 0;
  m_nRow = row;
  m_pResult = result;
  const auto& dp = result->counterpart;
  SetValue(kMessageRow, 1, plat::Cp949ToUtf16(result->check.EXM_RST_TXT));
  SetValue(kDrugRow, 1, plat::Cp949ToUtf16(result->dosage.MDS_NM));
  SetValue(kDrugRow, 5, plat::Cp949ToUtf16(result->dosage.CMPT_NM));
  SetValue(kOtherDrugRow, 1, plat::Cp949ToUtf16(result->dpDosage.MDS_NM));
  SetValue(kOtherDrugRow, 5, plat::Cp949ToUtf16(result->dpDosage.CMPT_NM));

  // Dose and days arrive already formatted, built from the taken drug's quantity per dose, doses
  // per day and total days.
  const DoseCells dose =
      StandardDoseCells(result->dpDosage.FQ1_MDQTY, result->dpDosage.DD1_MDC_FQ, result->dpDosage.TOT_MDC_DD);
  SetValue(kDoseRow, 1, dose.dose);
  SetValue(kDoseRow, 3, dose.days);
  SetValue(kDoseRow, 5, FormatDate(dp.DP_PRSC_DD));
  SetValue(kDoseRow, 7, FormatDate(dp.DP_CPMD_DD));
  SetValue(kNoticeRow, 1, plat::Cp949ToUtf16(result->check.SEFT_INFM));
  SetValue(kPrescriberRow, 1, plat::Cp949ToUtf16(dp.DP_PRSC_ADM_NM));
  SetValue(kPrescriberRow, 3, plat::Cp949ToUtf16(dp.DP_PRSC_ADM_TELNO));
  SetValue(kPrescriberRow, 5, plat::Cp949ToUtf16(dp.DP_PRSC_DR_NM));
  SetValue(kPrescriberRow, 7, FormatDateTime(dp.DP_PRSC_DD, dp.DP_PRSC_HMS));
  SetValue(kDispenserRow, 1, plat::Cp949ToUtf16(dp.DP_CPMD_ADM_NM));
  SetValue(kDispenserRow, 3, plat::Cp949ToUtf16(dp.DP_CPMD_ADM_TELNO));
  SetValue(kDispenserRow, 7, FormatDateTime(dp.DP_CPMD_DD, dp.DP_CPMD_HMS));

  // The label cell's own text is cleared when PregnancyText says not to show it; the cell keeps
  // its label styling.
  const PregnancyCell pregnancy = PregnancyText(dp.DP_PRSC_ADM_FAX_NO, requestSide);
  m_model->At(kDispenserRow, 4).text = pregnancy.showLabel ? QStringLiteral("임부여부") : QString();
  SetValue(kDispenserRow, 5, pregnancy.value);

  RefreshReasonCells();

  // The services list is rebuilt on every show, so its choice goes back to the first service for
  // each shown row.
  DetailGridModel::Cell& services = m_model->At(kCodeRow, kServiceColumn);
  services.dropList = true;
  services.tag = kTagServiceList;
  services.items.clear();
  for (const DetailService& service : kDetailServices)
    services.items << ToQString(service.name);
  services.text = ToQString(kDetailServices.front().name);

  DetailGridModel::Cell& button = m_model->At(kTextRow, kServiceColumn);
  button.text = ToQString(kServiceButtonText);
  button.button = true;
  button.tag = kTagServiceButton;
  button.back = kButtonColour;

  SetValue(kEntryCheckRow, 1, EntryCheckText(dp.DP_PRSC_ADM_FAX_NO, requestSide));
  // One signal covers every cell, because SetValue and the direct At writes above notify nothing.
  m_model->ChangedAll();
  viewport()->update();
  return 1;
}

void CStdPopupBottomGrid::RefreshReasonCells() {
  if (m_pResult == nullptr)
    return;
  // A fresh record is made each time, so nothing of the previous row's reason is carried over; the
  // code, lists, text and grade read below come from the owner.
  m_record = std::make_unique<DetailRecord>();
  m_record->row = m_nRow;
  m_record->result = m_pResult;
  m_owner.FillDetailRecord(m_record.get());
  // A space marks "no code", so the first code picked on a row without one counts as a change.
  m_record->lastCode = m_record->code.empty() ? u' ' : m_record->code.front();
  // A code beginning with T puts the reason rows in text entry.
  m_bTextEntry = BeginsWithT(m_record->code);
  DrawReasonRows();
}

uint32_t CStdPopupBottomGrid::ReasonColour() const {
  // Text entry outranks the grade. A T row shows the text-entry colour; otherwise a nonzero grade
  // gives the value colour, and grade 0 or no record gives the no-reason colour.
  if (m_bTextEntry)
    return kTextEntryColour;
  return m_record && m_record->gradeIndex != 0 ? kValueColour : kNoReasonColour;
}

void CStdPopupBottomGrid::DrawReasonRows() {
  if (!m_record)
    return;
  DetailGridModel::Cell& code = m_model->At(kCodeRow, kValueColumn);
  // In text entry the code cell shows the fixed text-entry item instead of the stored code.
  code.text = ToQString(m_bTextEntry ? std::u16string(kTextEntryItem) : m_record->code);
  // With no code list there is no drop list and the tag is 0, so edit() opens nothing on this
  // cell.
  code.dropList = !m_record->codeList.empty();
  code.items = Lines(m_record->codeList);
  code.tag = code.dropList ? kTagReasonCode : 0;
  code.back = ReasonColour();

  DetailGridModel::Cell& text = m_model->At(kTextRow, kValueColumn);
  text.text = ToQString(m_record->reasonText);
  text.dropList = !m_record->registeredReasons.empty();
  text.items = Lines(m_record->registeredReasons);
  // Only in text entry is the text cell tagged as reason text, and edit() needs that tag before it
  // opens an editor.
  text.tag = m_bTextEntry ? kTagReasonText : 0;
  text.back = ReasonColour();
  m_model->Changed(kCodeRow, kValueColumn);
  m_model->Changed(kTextRow, kValueColumn);
}

std::u16string CStdPopupBottomGrid::GetReasonText() const {
  return FromQString(m_model->At(kTextRow, kValueColumn).text);
}

void CStdPopupBottomGrid::SetValueText(const std::u16string& text, int row) {
  if (row < 0 || row >= DetailGridModel::kRows)
    return;
  m_model->At(row, kValueColumn).text = ToQString(text);
  m_model->Changed(row, kValueColumn);
}

void CStdPopupBottomGrid::HighlightReasonRows() {
  // Switches to text entry without touching the code cell's text or the text cell's list. The
  // colour set here is what ReasonRowsHighlighted reads back.
  m_bTextEntry = true;
  m_model->At(kCodeRow, kValueColumn).back = kTextEntryColour;
  DetailGridModel::Cell& text = m_model->At(kTextRow, kValueColumn);
  text.back = kTextEntryColour;
  text.tag = kTagReasonText;
  m_model->Changed(kCodeRow, kValueColumn);
  m_model->Changed(kTextRow, kValueColumn);
}

bool CStdPopupBottomGrid::ReasonRowsHighlighted() const {
  // The check looks only at the text cell's colour, so any path that sets kTextEntryColour there
  // counts as highlighted.
  return m_model->At(kTextRow, kValueColumn).back == kTextEntryColour;
}

void CStdPopupBottomGrid::OnReloadReasons() {
  // Only a row whose stored code (in the result, not in the shown cell) begins with T takes the
  // reloaded registered reasons.
  if (!m_record || m_pResult == nullptr || !BeginsWithT(plat::Cp949ToUtf16(m_pResult->check.RS_CD)))
    return;
  DetailGridModel::Cell& text = m_model->At(kTextRow, kValueColumn);
  const std::u16string registered = m_top.GetRegisteredReasonText();
  text.back = kTextEntryColour;
  text.tag = kTagReasonText;
  text.dropList = !registered.empty();
  text.items = Lines(registered);
  m_model->Changed(kTextRow, kValueColumn);
}

std::u16string CStdPopupBottomGrid::ShownService() const {
  return FromQString(m_model->At(kCodeRow, kServiceColumn).text);
}

// --- The cells' actions ------------------------------------------------------------------------------

bool CStdPopupBottomGrid::FinishEdit(std::u16string text) {
  if (!m_record || m_pResult == nullptr)
    return false;
  // The text is cut before it is stored and shown, so the result and the cell hold the same
  // shortened text.
  text = CutReasonText(text);
  // The text is written to the result before the message is sent, so the window judges the new
  // text.
  m_pResult->check.RS_TXT = plat::Utf16ToCp949(text);
  SetValueText(text, kTextRow);
  // The window judges the text and gives it to the like rows.
  m_owner.SendMessage(WM_POPUP_DETAILREASON, static_cast<plat::WParam>(m_nRow), 0);
  return true;
}

void CStdPopupBottomGrid::PickReasonCode(const std::u16string& line) {
  if (!m_record || m_pResult == nullptr || line.empty())
    return;
  // Only the line's first character is stored as the code; the cell shows the whole line.
  const std::u16string code = FirstCharacter(line);
  const bool changed = code.front() != m_record->lastCode;
  m_record->lastCode = code.front();
  const bool textEntry = code == u"T";
  DetailGridModel::Cell& codeCell = m_model->At(kCodeRow, kValueColumn);
  codeCell.text = ToQString(line);
  codeCell.back = textEntry ? kTextEntryColour : kValueColour;
  // The code is written to the result before either branch, so both messages find it already set.
  m_pResult->check.RS_CD = plat::Utf16ToCp949(code);
  DetailGridModel::Cell& textCell = m_model->At(kTextRow, kValueColumn);
  m_bTextEntry = textEntry;

  if (textEntry) {
    // For example, after a last code of T, picking T again is no change and restores the stored
    // text. Picking T after another code clears the text and offers the registered reasons.
    if (changed) {
      textCell.text.clear();
      m_pResult->check.RS_TXT.clear();
      const std::u16string registered = m_top.GetRegisteredReasonText();
      textCell.dropList = !registered.empty();
      textCell.items = Lines(registered);
    } else {
      textCell.text = ToQString(plat::Cp949ToUtf16(m_pResult->check.RS_TXT));
    }
    textCell.tag = kTagReasonText;
    textCell.back = kTextEntryColour;
    m_model->Changed(kCodeRow, kValueColumn);
    m_model->Changed(kTextRow, kValueColumn);
    // In text entry the message goes only on a change, with 0; a listed code always sends it with
    // 1 below.
    if (changed)
      m_owner.SendMessage(WM_POPUP_DETAILCHANGED, static_cast<plat::WParam>(m_nRow), 0);
    return;
  }

  // Any listed code other than T disables the batch reason in the window.
  m_owner.SendMessage(WM_POPUP_DISABLEBATCH, kBatchBoxId, 0);
  std::u16string text;
  // The text is the first offered code of this row whose first character matches. If none matches,
  // the text stays empty.
  for (const ReasonCodeItem& item : m_top.Model().RowCodes(m_nRow)) {
    if (FirstCharacter(item.code) == code) {
      text = item.text;
      break;
    }
  }
  textCell.text = ToQString(text);
  m_pResult->check.RS_TXT = plat::Utf16ToCp949(text);
  m_model->Changed(kCodeRow, kValueColumn);
  m_model->Changed(kTextRow, kValueColumn);
  m_owner.SendMessage(WM_POPUP_DETAILCHANGED, static_cast<plat::WParam>(m_nRow), 1);
}

void CStdPopupBottomGrid::PickRegisteredReason(const std::u16string& text) {
  if (!m_record || m_pResult == nullptr)
    return;
  m_pResult->check.RS_TXT = plat::Utf16ToCp949(text);
  SetValueText(text, kTextRow);
  // A registered reason is a reason text like a typed one: judged, then given to the like rows.
  m_owner.SendMessage(WM_POPUP_DETAILREASON, static_cast<plat::WParam>(m_nRow), 0);
}

void CStdPopupBottomGrid::PickService(const std::u16string& name) {
  // Only the shown choice changes; nothing opens until the button is clicked.
  m_model->At(kCodeRow, kServiceColumn).text = ToQString(name);
  m_model->Changed(kCodeRow, kServiceColumn);
}

void CStdPopupBottomGrid::RunService() {
  // The window gives up topmost before the service runs; a name that matches no service then does
  // nothing.
  m_owner.LeaveTopmost();
  RunDetailService(ShownService(), m_opener, this);
}

void CStdPopupBottomGrid::OnPicked(const QPersistentModelIndex& index, const QString& text) {
  if (!index.isValid())
    return;
  switch (m_model->At(index.row(), index.column()).tag) {
    case kTagReasonCode:
      PickReasonCode(FromQString(text));
      break;
    case kTagReasonText:
      PickRegisteredReason(FromQString(text));
      break;
    case kTagServiceList:
      PickService(FromQString(text));
      break;
    default:
      break;
  }
}

void CStdPopupBottomGrid::OnEdited(const QPersistentModelIndex& index, const QString& text) {
  // Only finished edits of the reason text cell count; drop-list picks arrive through OnPicked.
  if (index.isValid() && index.row() == kTextRow && index.column() == kValueColumn)
    FinishEdit(FromQString(text));
}

// --- Editing and layout --------------------------------------------------------------------------------

bool CStdPopupBottomGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (!index.isValid() || state() == EditingState)
    return QTableView::edit(index, trigger, event);
  const DetailGridModel::Cell& cell = m_model->At(index.row(), index.column());
  bool allowed = false;
  if (cell.tag == kTagReasonText) {
    const bool besideText = BeginsWithT(FromQString(m_model->At(kCodeRow, kValueColumn).text));
    // Current changes, clicks and programmatic edits follow the shown code. A double click instead
    // asks the result grid's model whether this row's text is editable.
    if (trigger == CurrentChanged || trigger == SelectedClicked || trigger == AllEditTriggers)
      allowed = besideText;
    else if (trigger == DoubleClicked)
      allowed = m_record != nullptr && m_top.Model().TextEditable(m_nRow);
  } else if (cell.tag == kTagReasonCode || cell.tag == kTagServiceList) {
    // Drop lists open on clicks and current changes but never on a key press, so typing does not
    // start a pick.
    allowed = cell.dropList && trigger != AnyKeyPressed;
  }
  if (allowed)
    return QTableView::edit(index, trigger, event);
  // No editor here; the delegate still takes the cell's own clicks (check box, button).
  return SendToDelegate(this, index, event);
}

void CStdPopupBottomGrid::FitColumns() {
  // The frame is taken off both sides first. For example, at width 1000 with a 1-pixel frame, 998
  // pixels are shared: column 0 keeps 160, and columns 1 to 7 (stored sum 850) scale by 838/850,
  // so each 120 becomes 118.
  const ColumnWidths shown = FitDetailGrid(kDetailGridWidths, width() - 2 * frameWidth());
  for (int i = 0; i < DetailGridModel::kColumns; ++i)
    setColumnWidth(i, std::max(shown[static_cast<size_t>(i)], 0));
}

void CStdPopupBottomGrid::keyPressEvent(QKeyEvent* event) {
  // PassCtrlTab sees Ctrl+Tab first; when it takes the key, the table never sees it.
  if (PassCtrlTab(this, event))
    return;
  QTableView::keyPressEvent(event);
}

void CStdPopupBottomGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  // The columns are fitted after the base class has resized, so width() is already the new width.
  FitColumns();
}

}  // namespace results
