/*
 * Keeps the reason rows in m_rows, with m_nRows as their count, and writes each change to the
 * registered-reason table through core functions. Most callers treat a core result of 3 as a
 * missing table and create it; StoreReason and StoreReasonIndexes then store the rows again. Each
 * row carries a stored index, its key in the table, separate from its shown number 1, 2, 3 ….
 * Moves swap texts between rows and write both indexes, while deletions renumber the remaining
 * rows.
 */
#include "dialogs/reasons/ReasonGridModel.h"

#include <algorithm>
#include <utility>

#include "core/records/Convert.h"
#include "platform/text/Text.h"
#include "ui/messages/MessageSink.h"

namespace dialogs {

namespace {

void Show(const char16_t* text) {
  ui::ShowMessageBox(text, ui::MB_OK);
}

}  // namespace

ReasonGridWidths& SharedReasonGridWidths() {
  // A function-local static is created on first use and is the same object for every caller.
  static ReasonGridWidths widths;
  return widths;
}

ReasonGridModel::ReasonGridModel(std::string dbPath, const plat::Clock& clock)
    : m_dbPath(std::move(dbPath)), m_clock(clock) {}

void ReasonGridModel::LoadRows() {
  m_rows.clear();
  const int loaded = core::LoadRegisteredReasons(m_rows, m_dbPath, kLoadLimit);
  m_nRows = static_cast<int>(m_rows.size());
  // When the table was missing, no rows are read, so the list stays empty after the table is
  // created.
  if (loaded == 3)
    core::CreateRegisteredReasonTable(m_dbPath);
}

int ReasonGridModel::TextColumnWidth() const {
  const int width = SharedReasonGridWidths().text;
  // At 14 rows or more, the default 673 becomes 658.
  return m_nRows >= kScrollBarRows ? width - kScrollBarWidth : width;
}

int ReasonGridModel::RowHeight(std::u16string_view text) {
  return kRowHeight + kLineFeedHeight * static_cast<int>(std::count(text.begin(), text.end(), u'\n'));
}

int ReasonGridModel::StoreReason(const std::u16string& text, int& index) {
  int result = core::AppendRegisteredReason(text, index, m_dbPath, m_clock);
  // The store is tried once more after creating the table, and only a second failure is shown; its
  // code is still returned.
  if (result == 3) {
    core::CreateRegisteredReasonTable(m_dbPath);
    result = core::AppendRegisteredReason(text, index, m_dbPath, m_clock);
    if (result != 0)
      Show(u"DB ERR");
  }
  return result;
}

bool ReasonGridModel::AddReason(const std::u16string& text) {
  if (text.empty())
    return false;
  int index = 0;
  // A result of 2 marks a text the table already holds.
  if (StoreReason(text, index) == 2) {
    // The table keeps one row per text: a second row of the same text could never be stored.
    Show(u"이미 등록된 사유입니다.");
    return false;
  }
  core::ReasonRow row;
  row.index = index;
  // The shown number follows the current last row, while the stored index is the one core
  // returned.
  row.number = m_nRows + 1;
  row.ticked = 0;
  row.text = text;
  m_rows.push_back(std::move(row));
  m_nRows = static_cast<int>(m_rows.size());
  return true;
}

void ReasonGridModel::StoreReasonText(const std::u16string& text, int index) {
  // An empty text is never stored, so the stored text stays unchanged.
  if (text.empty())
    return;
  if (core::UpdateRegisteredReasonText(text, index, m_dbPath, m_clock) == 3)
    Show(u"DB: 수정 실패.");
}

void ReasonGridModel::ModifyReason(const std::u16string& numberText, const std::u16string& text) {
  // The number text is read back from the row's label, so "3" finds the row shown as 3.
  const int number = core::AtolC(plat::Utf16ToUtf8(numberText));
  const auto row = std::find_if(m_rows.begin(), m_rows.end(),
                                [number](const core::ReasonRow& r) { return r.number == number; });
  // Without a row of that number no stored row is meant; an index of 0 would reach hidden rows.
  if (row != m_rows.end())
    StoreReasonText(text, row->index);
  // The rows are read again even when nothing was stored, so the grid shows what the table holds.
  LoadRows();
}

bool ReasonGridModel::ModifyStoredReason(const std::u16string& storedText, const std::u16string& text) {
  const auto row = std::find_if(m_rows.begin(), m_rows.end(),
                                [&storedText](const core::ReasonRow& r) { return r.text == storedText; });
  if (row == m_rows.end()) {
    Show(u"수정하던 사유가 목록에 없습니다. 다시 더블클릭하여 수정하십시오.");
    return false;
  }
  StoreReasonText(text, row->index);
  LoadRows();
  return true;
}

void ReasonGridModel::SetTicked(int row, bool ticked) {
  // Row positions outside the list are ignored.
  if (row >= 0 && row < m_nRows)
    m_rows[static_cast<size_t>(row)].ticked = ticked ? 1 : 0;
}

void ReasonGridModel::SelectAll() {
  for (core::ReasonRow& row : m_rows)
    row.ticked = 1;
}

void ReasonGridModel::DeselectAll() {
  for (core::ReasonRow& row : m_rows)
    row.ticked = 0;
}

void ReasonGridModel::RemoveStoredReason(const std::u16string& text) {
  if (text.empty())
    return;
  // A missing table is created, and there is nothing left to delete from it.
  if (core::DeleteRegisteredReason(m_dbPath, text) == 3)
    core::CreateRegisteredReasonTable(m_dbPath);
}

void ReasonGridModel::Renumber() {
  int number = 1;
  for (core::ReasonRow& row : m_rows)
    row.number = number++;
}

bool ReasonGridModel::DeleteSelected() {
  bool removed = false;
  for (auto it = m_rows.begin(); it != m_rows.end();) {
    if (it->ticked == 1) {
      RemoveStoredReason(it->text);
      // erase returns the next row, so adjacent ticked rows are not skipped.
      it = m_rows.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  m_nRows = static_cast<int>(m_rows.size());
  // For example, rows 1, 2, 3 with row 2 ticked become 1, 2, while the stored indexes keep their
  // gap.
  if (removed)
    Renumber();
  return removed;
}

int ReasonGridModel::TopmostTicked() const {
  for (int r = 0; r < m_nRows; ++r) {
    if (m_rows[static_cast<size_t>(r)].ticked == 1)
      return r;
  }
  return -1;
}

void ReasonGridModel::Exchange(int upper, int lower, int tickedRow) {
  core::ReasonRow& a = m_rows[static_cast<size_t>(upper)];
  core::ReasonRow& b = m_rows[static_cast<size_t>(lower)];
  std::swap(a.text, b.text);
  // The tick follows the moved text, so repeated moves keep moving the same reason.
  a.ticked = upper == tickedRow ? 1 : 0;
  b.ticked = lower == tickedRow ? 1 : 0;
}

void ReasonGridModel::StoreReasonIndexes(int first, int second) {
  core::ReasonRow& a = m_rows[static_cast<size_t>(first)];
  core::ReasonRow& b = m_rows[static_cast<size_t>(second)];
  // After the swap, each row's own index is written with its new text, so the table's order
  // matches the grid.
  if (core::UpdateRegisteredReasonIndexes(a.text, a.index, b.text, b.index, m_dbPath, m_clock) != 3)
    return;
  // The table went missing: it is made again and the two rows stored after whatever it holds.
  core::CreateRegisteredReasonTable(m_dbPath);
  for (core::ReasonRow* row : {&a, &b}) {
    if (row->text.empty())
      continue;
    int index = 0;
    if (core::AppendRegisteredReason(row->text, index, m_dbPath, m_clock) == 0)
      row->index = index;
    else
      Show(u"DB ERR");
  }
}

bool ReasonGridModel::MoveUp() {
  // A ticked first row means the topmost ticked row cannot go up.
  if (m_nRows < 2 || m_rows.front().ticked == 1)
    return false;
  const int r = TopmostTicked();
  if (r < 1)
    return false;
  // If row 3 is the topmost ticked row, rows 2 and 3 swap texts and row 2 becomes ticked.
  Exchange(r - 1, r, r - 1);
  StoreReasonIndexes(r, r - 1);
  return true;
}

bool ReasonGridModel::MoveDown() {
  if (m_nRows < 2 || m_rows.back().ticked == 1)
    return false;
  const int r = TopmostTicked();
  // A ticked last row is excluded here as well as by the check above.
  if (r < 0 || r > m_nRows - 2)
    return false;
  Exchange(r, r + 1, r + 1);
  StoreReasonIndexes(r, r + 1);
  return true;
}

}  // namespace dialogs
