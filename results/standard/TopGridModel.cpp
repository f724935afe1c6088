/*
 * Supplies the Qt table model behind the standard result grid, turning the reason session's
 * findings into rows. SetRows stores the counts and side, and BuildRows then builds one
 * ReasonCells entry per row (role tags, drop-list flags, code lines), while the cell texts stay in
 * the session and are read back through CellText. ApplyWorkerLists later merges the worker's
 * reason codes into the session rows and recomputes both reason columns. The pick and edit methods
 * write RS_CD/RS_TXT on the finding under g_csResultList and mirror the text into the session's
 * cell. data() answers every role from these pieces, and Blink flips m_nBlinkPhase so the grade B
 * and C pictures alternate bright and dark.
 */
#include "results/standard/TopGridModel.h"

#include <QPixmap>

#include <algorithm>
#include <mutex>

#include "platform/text/Text.h"
#include "results/rules/ReasonSessionText.h"
#include "results/rules/ResultListLock.h"
#include "results/standard/GridPictures.h"
#include "results/window/BracketRun.h"
#include "results/window/GridRoles.h"
#include "ui/controls/QuickListCell.h"
#include "ui/messages/QtText.h"

namespace results {

using check::C점검결과;
using ui::FromColorRef;
using ui::ToQString;

namespace {

// Indexed by Column; the first heading is blank because that column holds only the exclusion check
// box.
constexpr const char16_t* kHeadings[TopGridModel::kColumns] = {
    u"", u"정보", u"구분", u"DUR점검내역", u"입력약품", u"복용약품", u"예외사유코드", u"예외사유내용"};

// Shared by rows, headings and the message runs: rows and the plain run use weight 500, headings
// and the bracketed run 900.
constexpr int kFontSize = 12;
constexpr int kRowWeight = 500;
constexpr int kHeadingWeight = 900;

// Grades "B" and "D" are the ones whose rows can take a typed reason text; the drop-list and
// text-tag decisions below all go through this test.
bool IsTypedGrade(const C점검결과& result) {
  return IsGrade(result, "B", "D");
}

// A row whose reason is a typed text: grade "B" or "D" with a code beginning with "T".
bool IsTypedRow(const C점검결과& result) {
  return IsTypedGrade(result) && BeginsWithT(plat::Cp949ToUtf16(result.check.RS_CD));
}

}  // namespace

// PickReasonCode reads the code back as the first character of the picked line, so every line
// starts with the code: an item with code "1" and text "abc" gives "1 :abc", while a "T" item
// gives just its code.
QStringList CodeListLines(const std::vector<ReasonCodeItem>& items) {
  QStringList lines;
  for (const ReasonCodeItem& item : items)
    lines << ToQString(BeginsWithT(item.code) ? item.code : item.code + u" :" + item.text);
  return lines;
}

TopGridModel::TopGridModel(StdReasonSession& session, QObject* parent)
    : QAbstractTableModel(parent), m_session(session) {}

// --- Loading -----------------------------------------------------------------------------------

void TopGridModel::SetRows(int resultCount, int prscClass, std::u16string requestSide) {
  // Stores the inputs only; nothing is drawn until BuildRows reads them.
  std::lock_guard lock(g_csResultList);
  m_nResultCount = resultCount;
  m_nPrscClass = prscClass;
  m_strRequestSide = std::move(requestSide);
}

// The list is cleared first, so a failed load leaves no stale reasons; a load result of 3 makes
// the table be created, with the list left as loaded.
void TopGridModel::LoadRegisteredReasons(const std::string& localDbPath) {
  m_registered.clear();
  if (core::LoadRegisteredReasons(m_registered, localDbPath, kRegisteredReasonLimit) == 3)
    core::CreateRegisteredReasonTable(localDbPath);
  m_strRegistered.clear();
  for (const core::ReasonRow& reason : m_registered) {
    std::u16string text = reason.text;
    // Newlines inside a reason become spaces so that each reason stays one line when DropItems
    // splits m_strRegistered on '\n'.
    std::replace(text.begin(), text.end(), u'\n', u' ');
    m_strRegistered += text + u"\n";
  }
}

// A full model reset: all cells, blink lists and built rows start over, and the blink phase
// returns to 1 (bright pictures).
void TopGridModel::BuildRows() {
  beginResetModel();
  m_cells.clear();
  m_gradeB.clear();
  m_gradeC.clear();
  m_nBlinkPhase = 1;
  m_nRowCount = 0;
  const int sessionRows = m_session.RowCount();
  // With no results or no session rows the model stays empty of built rows but still reports
  // m_nShownRows (kEmptyRows before any build), whose cells all read empty.
  if (m_nResultCount >= 1 && sessionRows > 0) {
    std::lock_guard lock(g_csResultList);
    // Shown rows follow the result count while built rows are capped by the session: 5 results
    // with 3 session rows show 5 rows, of which only rows 0–2 are built and rows 3–4 stay blank.
    const int count = std::min(m_nResultCount, sessionRows);
    m_nShownRows = m_nResultCount;
    m_cells.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      ResultRow row = m_session.CopyRow(i);
      // A missing finding ends the build; m_nRowCount then counts only the rows built before it.
      if (row.result == nullptr)
        break;
      row = MakeResultRow(i, row.result);
      const std::string& grade = row.result->check.EXM_RST_GRD;
      if (grade == "B")
        m_gradeB.push_back(i);
      else if (grade == "C")
        m_gradeC.push_back(i);
      // Findings from the "M" request side lose their reason text before the row is stored back.
      if (m_strRequestSide == u"M")
        row.result->check.RS_TXT.clear();
      m_session.StoreRow(i, row);
      // Raised before DrawReasonCells because CellsAt only hands out cells for rows that Built()
      // accepts; drawing first would find no cells and do nothing.
      m_nRowCount = i + 1;
      DrawReasonCells(i, true);
    }
  }
  endResetModel();
}

// Copies every built row, lets ApplyReasonFill fill them as one batch, then stores each back and
// recomputes that row's reason cells from the codes it now offers.
void TopGridModel::ApplyWorkerLists(const ReasonFillResult& lists) {
  {
    std::lock_guard lock(g_csResultList);
    std::vector<ResultRow> rows;
    for (int i = 0; i < m_nRowCount; ++i)
      rows.push_back(m_session.CopyRow(i));
    ApplyReasonFill(lists, rows);
    for (int i = 0; i < m_nRowCount; ++i) {
      ResultRow& row = rows[static_cast<size_t>(i)];
      m_session.StoreRow(i, row);
      C점검결과* result = row.result;
      if (result == nullptr)
        continue;
      // A code the row does not offer becomes the last item's, the text entry.
      bool setToTextEntry = false;
      if (!row.reasonCodes.empty()) {
        const std::u16string code = plat::Cp949ToUtf16(result->check.RS_CD);
        const bool offered = std::any_of(row.reasonCodes.begin(), row.reasonCodes.end(),
                                         [&](const ReasonCodeItem& item) { return item.code == code; });
        if (!offered) {
          // Example: a row offering "1", "2" and "T..." whose RS_CD is "9" gets "T", the first
          // character of the last item's code.
          result->check.RS_CD = plat::Utf16ToCp949(FirstCharacter(row.reasonCodes.back().code));
          setToTextEntry = true;
        }
      }
      ReasonCells& cells = m_cells[static_cast<size_t>(i)];
      CodeCell(cells, row, false);
      m_session.SetCell(i, kCodeColumn,
                        row.reasonCodes.empty() ? std::u16string() : plat::Cp949ToUtf16(result->check.RS_CD));
      if (IsTypedRow(*result)) {
        // A text drop list is offered only when registered reasons exist and the text entry was
        // forced above or is the row's only offered code.
        const bool onlyTextEntry = row.reasonCodes.size() == 1 && BeginsWithT(row.reasonCodes.front().code);
        cells.textTag = kTagReasonText;
        cells.textDropList = HasRegisteredReasons() && (setToTextEntry || onlyTextEntry);
        m_session.SetCell(i, kTextColumn, plat::Cp949ToUtf16(result->check.RS_TXT));
      } else {
        cells.textTag = 0;
        cells.textDropList = false;
        // Non-typed rows lose the text tag and drop list, and the session redraws their reason
        // cells itself.
        m_session.RedrawReasonCells(i);
      }
    }
  }
  // One dataChanged covers every built row and column instead of one signal per row.
  if (m_nRowCount > 0)
    emit dataChanged(index(0, 0), index(m_nRowCount - 1, kColumns - 1));
}

// Only rows whose code begins with "T" are touched; their text drop list follows whether the
// reloaded registered list is non-empty.
void TopGridModel::ReloadReasonTextCells() {
  for (int i = 0; i < m_nRowCount; ++i) {
    const C점검결과* result = m_session.FindResult(i);
    if (result == nullptr || !BeginsWithT(plat::Cp949ToUtf16(result->check.RS_CD)))
      continue;
    ReasonCells& cells = m_cells[static_cast<size_t>(i)];
    cells.textDropList = HasRegisteredReasons();
    cells.textTag = kTagReasonText;
    ChangedRow(i, kTextColumn, kTextColumn);
  }
}

// --- Drawing -----------------------------------------------------------------------------------

TopGridModel::ReasonCells* TopGridModel::CellsAt(int row) {
  // Null for any row not yet built or without a cells entry; every caller treats null as nothing
  // to do.
  return Built(row) && static_cast<size_t>(row) < m_cells.size() ? &m_cells[static_cast<size_t>(row)]
                                                                 : nullptr;
}

const TopGridModel::ReasonCells* TopGridModel::CellsAt(int row) const {
  return Built(row) && static_cast<size_t>(row) < m_cells.size() ? &m_cells[static_cast<size_t>(row)]
                                                                 : nullptr;
}

// Starts from an untagged, closed cell, so a row whose codes vanished loses its old list.
void TopGridModel::CodeCell(ReasonCells& cells, const ResultRow& row, bool fresh) const {
  cells.codeItems.clear();
  cells.codeTag = 0;
  cells.codeDropList = false;
  if (!row.reasonCodes.empty()) {
    // Codes that are not selectable leave the cell plain even though the row has them.
    if (row.reasonCodeSelectable != 0) {
      cells.codeTag = kTagReasonCode;
      cells.codeDropList = true;
      cells.codeItems = CodeListLines(row.reasonCodes);
    }
  } else if (fresh && row.result != nullptr) {
    // A fresh row that will take a reason already has its (empty, untagged) list.
    cells.codeDropList =
        IsTypedGrade(*row.result) || BeginsWithT(plat::Cp949ToUtf16(row.result->check.RS_CD));
  }
}

// Fresh rows never get a text drop list; only later redraws offer the registered reasons. A
// missing finding returns before any dataChanged is sent.
void TopGridModel::DrawReasonCells(int row, bool fresh) {
  ReasonCells* cells = CellsAt(row);
  if (cells == nullptr)
    return;
  {
    std::lock_guard lock(g_csResultList);
    const ResultRow r = m_session.CopyRow(row);
    if (r.result == nullptr)
      return;
    CodeCell(*cells, r, fresh);
    m_session.RedrawReasonCells(row);
    if (IsTypedRow(*r.result)) {
      cells->textTag = kTagReasonText;
      cells->textDropList = !fresh && HasRegisteredReasons();
    } else {
      cells->textTag = 0;
      cells->textDropList = false;
    }
  }
  ChangedRow(row, kCodeColumn, kTextColumn);
}

void TopGridModel::RedrawReasonCells(int row) {
  DrawReasonCells(row, false);
}

void TopGridModel::RedrawAllReasonCells() {
  for (int i = 0; i < m_nRowCount; ++i)
    DrawReasonCells(i, false);
}

// Both the old and the new row repaint completely because the current row's background colour
// differs; indices outside the shown rows, such as the initial -1, are skipped.
void TopGridModel::SetCurrentRow(int row) {
  const int old = m_nCurrentRow;
  m_nCurrentRow = row;
  if (old >= 0 && old < m_nShownRows)
    ChangedRow(old);
  if (row >= 0 && row < m_nShownRows)
    ChangedRow(row);
}

bool TopGridModel::Blink() {
  if (m_gradeB.empty() && m_gradeC.empty())
    return false;
  // Picture reads phase 1 as bright and 0 as dark, so each call swaps the B and C pictures; only
  // the grade column of those rows is repainted.
  m_nBlinkPhase = m_nBlinkPhase == 1 ? 0 : 1;
  for (const std::vector<int>* rows : {&m_gradeC, &m_gradeB}) {
    for (int row : *rows)
      ChangedRow(row, kGradeColumn, kGradeColumn);
  }
  return true;
}

void TopGridModel::StopBlinking() {
  // Emptying the lists makes every later Blink return false; m_nBlinkPhase keeps its last value.
  m_gradeB.clear();
  m_gradeC.clear();
}

void TopGridModel::ChangedRow(int row, int first, int last) {
  emit dataChanged(index(row, first), index(row, last));
}

// --- Cells -------------------------------------------------------------------------------------

std::u16string TopGridModel::CellText(int row, int column) const {
  // Columns outside 0–7 and rows not built read empty, which is how the shown rows past
  // m_nRowCount appear blank.
  if (!Built(row) || column < 0 || column >= kColumns)
    return {};
  switch (column) {
    case kKindColumn:
    case kCodeColumn:
    case kTextColumn:
      return m_session.Cell(row, column);
    case kMessageColumn: {
      const std::u16string message = m_session.Cell(row, column);
      const BracketRun run = SplitBracketRun(message);
      // A marked message is shown as its bracket followed by the rest, so text before the bracket
      // is not displayed; the tooltip reads the whole cell.
      return run.marked ? run.bracket + run.rest : message;
    }
    case kDrugColumn:
    case kOtherDrugColumn: {
      std::lock_guard lock(g_csResultList);
      const C점검결과* result = m_session.CopyRow(row).result;
      if (result == nullptr)
        return {};
      // Drug names are held in CP949 on the finding: the entered drug is `dosage`, the other is
      // `dpDosage`.
      return plat::Cp949ToUtf16(column == kDrugColumn ? result->dosage.MDS_NM : result->dpDosage.MDS_NM);
    }
    default:
      return {};
  }
}

int TopGridModel::Tag(int row, int column) const {
  const ReasonCells* cells = CellsAt(row);
  if (cells == nullptr)
    return 0;
  switch (column) {
    case kExclusionColumn:
      // The exclusion tag comes from the row's exclusionOffered flag rather than from the cells;
      // code and text tags come from the cells.
      return m_session.CopyRow(row).exclusionOffered != 0 ? kTagExclusion : 0;
    case kCodeColumn:
      return cells->codeTag;
    case kTextColumn:
      return cells->textTag;
    default:
      return 0;
  }
}

bool TopGridModel::IsDropList(int row, int column) const {
  const ReasonCells* cells = CellsAt(row);
  if (cells == nullptr)
    return false;
  return column == kCodeColumn ? cells->codeDropList : column == kTextColumn && cells->textDropList;
}

QStringList TopGridModel::DropItems(int row, int column) const {
  const ReasonCells* cells = CellsAt(row);
  if (cells == nullptr)
    return {};
  if (column == kCodeColumn && cells->codeDropList)
    return cells->codeItems;
  if (column == kTextColumn && cells->textDropList)
    return ToQString(m_strRegistered).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return {};
}

int TopGridModel::Picture(int row) const {
  if (!Built(row))
    return 0;
  std::string grade;
  {
    std::lock_guard lock(g_csResultList);
    if (const C점검결과* result = m_session.CopyRow(row).result)
      grade = result->check.EXM_RST_GRD;
  }
  // Grades "A" and "D" never blink; "B" and "C" take their dark picture when the phase is 0; any
  // other grade returns 0, which data() turns into no decoration.
  const bool bright = m_nBlinkPhase == 1;
  if (grade == "A")
    return kPictureGradeA;
  if (grade == "B")
    return bright ? kPictureGradeB : kPictureGradeBDark;
  if (grade == "C")
    return bright ? kPictureGradeC : kPictureGradeCDark;
  if (grade == "D")
    return kPictureGradeD;
  return 0;
}

bool TopGridModel::TextEditable(int row) const {
  return Built(row) && m_session.CopyRow(row).reasonTextEditable != 0;
}

std::vector<ReasonCodeItem> TopGridModel::RowCodes(int row) const {
  return Built(row) ? m_session.CopyRow(row).reasonCodes : std::vector<ReasonCodeItem>();
}

bool TopGridModel::CodeSelectable(int row) const {
  return Built(row) && m_session.CopyRow(row).reasonCodeSelectable != 0;
}

// Takes the column before the row, unlike the other setters; only the session's cell text changes,
// not the finding.
void TopGridModel::SetReasonCellText(int column, int row, std::u16string text) {
  if (!Built(row) || column < 0 || column >= kColumns)
    return;
  m_session.SetCell(row, column, std::move(text));
  ChangedRow(row, column, column);
}

void TopGridModel::SetReasonTextCell(int row, std::u16string text, char16_t code) {
  ReasonCells* cells = CellsAt(row);
  if (cells == nullptr)
    return;
  // A "T" text is refused for findings outside grades "B" and "D"; the text drop list then opens
  // only if the row's text is editable and registered reasons exist.
  if (code == u'T') {
    const C점검결과* result = m_session.FindResult(row);
    if (result == nullptr || !IsTypedGrade(*result))
      return;
    m_session.SetCell(row, kTextColumn, std::move(text));
    cells->textTag = kTagReasonText;
    cells->textDropList = TextEditable(row) && HasRegisteredReasons();
  } else {
    // Any other code sets the text but keeps the current tag and drop list.
    m_session.SetCell(row, kTextColumn, std::move(text));
  }
  ChangedRow(row, kTextColumn, kTextColumn);
}

// --- Reason edits --------------------------------------------------------------------------------

void TopGridModel::FinishEdit(int row, std::u16string text) {
  C점검결과* result = m_session.FindResult(row);
  if (!Built(row) || result == nullptr)
    return;
  // Cut to the reason limit before storing, so the finding's RS_TXT and the cell hold the same
  // text.
  text = CutReasonText(text);
  {
    std::lock_guard lock(g_csResultList);
    result->check.RS_TXT = plat::Utf16ToCp949(text);
  }
  m_session.SetCell(row, kTextColumn, text);
  ChangedRow(row, kTextColumn, kTextColumn);
}

TopGridModel::PickOutcome TopGridModel::PickReasonCode(int row, const std::u16string& line) {
  ReasonCells* cells = CellsAt(row);
  C점검결과* result = m_session.FindResult(row);
  if (cells == nullptr || result == nullptr || line.empty())
    return PickOutcome::kNothing;
  // The code is the line's first character, matching how CodeListLines builds each line.
  const std::u16string code = FirstCharacter(line);
  bool changed = false;
  std::vector<ReasonCodeItem> codes;
  {
    std::lock_guard lock(g_csResultList);
    ResultRow r = m_session.CopyRow(row);
    // lastCode remembers the previous pick, so picking the same code again counts as no change.
    changed = code.front() != r.lastCode;
    if (changed) {
      r.lastCode = code.front();
      m_session.StoreRow(row, r);
    }
    codes = r.reasonCodes;
    result->check.RS_CD = plat::Utf16ToCp949(code);
  }
  m_session.SetCell(row, kCodeColumn, code);

  if (code == u"T") {
    // A fresh switch to "T" clears the old reason text; picking "T" again restores the stored text
    // into the cell.
    if (changed) {
      std::lock_guard lock(g_csResultList);
      result->check.RS_TXT.clear();
      m_session.SetCell(row, kTextColumn, {});
    } else {
      m_session.SetCell(row, kTextColumn, plat::Cp949ToUtf16(result->check.RS_TXT));
    }
    if (HasRegisteredReasons() && changed)
      cells->textDropList = true;
    cells->textTag = kTagReasonText;
    ChangedRow(row, kCodeColumn, kTextColumn);
    // Re-picking "T" returns kNothing so the window leaves the row untouched.
    return changed ? PickOutcome::kRowSelected : PickOutcome::kNothing;
  }

  // A listed code reads as its own text.
  std::u16string text;
  // The first listed item whose code starts with the picked character gives the text; with no
  // match the reason text becomes empty.
  for (const ReasonCodeItem& item : codes) {
    if (FirstCharacter(item.code) == code) {
      text = item.text;
      break;
    }
  }
  {
    std::lock_guard lock(g_csResultList);
    result->check.RS_TXT = plat::Utf16ToCp949(text);
  }
  m_session.SetCell(row, kTextColumn, text);
  ChangedRow(row, kCodeColumn, kTextColumn);
  return PickOutcome::kCodedReason;
}

void TopGridModel::PickRegisteredReason(int row, const std::u16string& text) {
  C점검결과* result = m_session.FindResult(row);
  if (!Built(row) || result == nullptr)
    return;
  {
    std::lock_guard lock(g_csResultList);
    // Stored as picked, without the cut that FinishEdit applies.
    result->check.RS_TXT = plat::Utf16ToCp949(text);
  }
  m_session.SetCell(row, kTextColumn, text);
  ChangedRow(row, kTextColumn, kTextColumn);
}

void TopGridModel::SetExcluded(int row, bool excluded) {
  if (!Built(row))
    return;
  m_session.SetExcluded(row, excluded);
  ChangedRow(row, kExclusionColumn, kExclusionColumn);
}

// --- QAbstractTableModel -------------------------------------------------------------------------

int TopGridModel::rowCount(const QModelIndex& parent) const {
  // Counts the shown rows, which can exceed the built ones.
  return parent.isValid() ? 0 : m_nShownRows;
}

int TopGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TopGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid())
    return {};
  const int row = index.row();
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      // The grade and exclusion columns carry no text; they draw a picture and a check box
      // instead.
      return column == kGradeColumn || column == kExclusionColumn
                 ? QVariant()
                 : QVariant(ToQString(CellText(row, column)));
    case Qt::BackgroundRole:
      return FromColorRef(row == m_nCurrentRow ? kCurrentRowColour : kRowColour);
    case Qt::ForegroundRole:
      return FromColorRef(kTextColour);
    case Qt::ToolTipRole: {
      // A text longer than its cell is drawn cut with an ellipsis; the whole of it (the message with
      // what precedes its bracket too) is read here.
      if (column < kKindColumn || !Built(row))
        return {};
      const std::u16string whole =
          column == kMessageColumn ? m_session.Cell(row, column) : CellText(row, column);
      return whole.empty() ? QVariant() : QVariant(ToQString(whole));
    }
    case Qt::FontRole:
      return GridFont(kFontSize, kRowWeight);
    case Qt::TextAlignmentRole:
      // The check-box and picture columns are centred; the text columns are left-aligned.
      return column <= kGradeColumn ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DecorationRole:
      if (column == kGradeColumn) {
        const int picture = Picture(row);
        return picture != 0 ? QVariant(ResultPicture(picture)) : QVariant();
      }
      return {};
    case Qt::CheckStateRole:
      // A check state is given only where exclusion is offered, so other rows show no check box.
      if (column == kExclusionColumn && Tag(row, column) == kTagExclusion)
        return m_session.CopyRow(row).excluded != 0 ? Qt::Checked : Qt::Unchecked;
      return {};
    case kTagRole:
      return Tag(row, column);
    case kDropListRole:
      return IsDropList(row, column);
    case kDropItemsRole:
      return DropItems(row, column);
    case kRunsRole: {
      if (column != kMessageColumn || !Built(row))
        return {};
      const BracketRun run = SplitBracketRun(m_session.Cell(row, column));
      // Unmarked messages return no runs, so the plain display text is drawn instead.
      if (!run.marked)
        return {};
      QList<TextRun> runs;
      // The bracketed part is bold red at weight 900; the rest is drawn in the row weight and
      // grey.
      runs << TextRun{ToQString(run.bracket), kFontSize, kHeadingWeight, QColor(255, 0, 0)}
           << TextRun{ToQString(run.rest), kFontSize, kRowWeight, QColor(50, 50, 50)};
      return QVariant::fromValue(runs);
    }
    default:
      return {};
  }
}

QVariant TopGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
    return {};
  switch (role) {
    case Qt::DisplayRole:
      return ToQString(kHeadings[section]);
    case Qt::FontRole:
      return GridFont(kFontSize, kHeadingWeight);
    case Qt::TextAlignmentRole:
      return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
      return FromColorRef(kHeadingColour);
    case Qt::ForegroundRole:
      return FromColorRef(kTextColour);
    default:
      return {};
  }
}

Qt::ItemFlags TopGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (Tag(index.row(), index.column()) == kTagExclusion)
    flags |= Qt::ItemIsUserCheckable;
  // Both reason columns are flagged editable on every row; typed text reaches the finding through
  // FinishEdit, not setData.
  if (index.column() == kCodeColumn || index.column() == kTextColumn)
    flags |= Qt::ItemIsEditable;
  return flags;
}

bool TopGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only check-state changes on an offered exclusion cell are accepted; every other edit returns
  // false.
  if (role != Qt::CheckStateRole || Tag(index.row(), index.column()) != kTagExclusion)
    return false;
  SetExcluded(index.row(), value.toInt() == Qt::Checked);
  return true;
}

}  // namespace results
