#pragma once
// The rows of the reason grid, apart from its widget: the registered reasons of DUR_AC2 in the user's
// order, each with a check box that carries its row number, and what the library's buttons do to them.
// Every change is written to DUR_AC2 at once; a move of a row writes both indexes in one transaction.
//
// Sizes follow fixed rules the grid widget applies: a row is 20 pixels high plus 15 for every line
// feed in its text; the widths of the number column and the text column are one pair shared by every
// grid of the process ({50, 673} at start; a resized grid writes its new text width back); from 14
// rows on the text column gives up 15 pixels to the vertical scroll bar.
//
// Messages ("DB ERR", "DB: 수정 실패.", "이미 등록된 사유입니다.", and the one of a row that went while
// it was being modified) are system boxes through
// ui::Messages(). The texts are the user's own words and are never logged. User-interface thread.
#include <string>
#include <string_view>
#include <vector>

#include "core/reasons/ReasonTables.h"
#include "platform/time/Clock.h"

namespace dialogs {

struct ReasonGridWidths {
  int number = 50;  // column 0
  int text = 673;   // column 1
};

// The widths every reason grid of the process shares.
ReasonGridWidths& SharedReasonGridWidths();

class ReasonGridModel {
 public:
  static constexpr int kLoadLimit = 30;      // rows read from DUR_AC2
  static constexpr int kScrollBarRows = 14;  // from this many rows the scroll bar takes room
  static constexpr int kScrollBarWidth = 15;
  static constexpr int kRowHeight = 20;       // a row without line feeds
  static constexpr int kLineFeedHeight = 15;  // added per line feed
  static constexpr int kHeadingHeight = 20;

  // `dbPath`: the main database (UTF-8).
  explicit ReasonGridModel(std::string dbPath, const plat::Clock& clock = plat::SystemClock());

  // Reads the rows again (at most 30, numbered 1, 2, 3 …); creates DUR_AC2 when it is missing.
  void LoadRows();

  const std::vector<core::ReasonRow>& Rows() const { return m_rows; }
  int RowCount() const { return m_nRows; }
  // The text column's width at the present number of rows.
  int TextColumnWidth() const;
  static int RowHeight(std::u16string_view text);

  // Stores `text` after the last registered reason and shows it as the new last row. A text that
  // DUR_AC2 holds already is refused with "이미 등록된 사유입니다." and adds no row: returns false.
  bool AddReason(const std::u16string& text);
  // Gives the row shown with `numberText` the new text, then reads the rows again (so a refused
  // change shows the stored text). No row with that number: nothing is stored.
  void ModifyReason(const std::u16string& numberText, const std::u16string& text);
  // Gives the registered reason whose text is `storedText` (its identity in DUR_AC2, whatever place
  // moves and deletions gave it since it was chosen) the new text, then reads the rows again. When no
  // row holds that text any more, the user is told and nothing is stored: returns false.
  bool ModifyStoredReason(const std::u16string& storedText, const std::u16string& text);
  void SetTicked(int row, bool ticked);
  void SelectAll();
  void DeselectAll();
  // Removes every ticked row from the grid and the table and numbers the rest 1, 2, 3 …; the stored
  // indexes keep their gaps. True when a row went.
  bool DeleteSelected();
  // The topmost ticked row changes places (text and tick) with the row above, respectively below;
  // nothing when there are fewer than 2 rows, when the first (last) row is ticked or none is. True
  // when rows moved.
  bool MoveUp();
  bool MoveDown();

 private:
  int TopmostTicked() const;
  void Exchange(int upper, int lower, int tickedRow);
  int StoreReason(const std::u16string& text, int& index);
  void StoreReasonText(const std::u16string& text, int index);
  void StoreReasonIndexes(int first, int second);
  void RemoveStoredReason(const std::u16string& text);
  void Renumber();

  std::string m_dbPath;
  const plat::Clock& m_clock;
  std::vector<core::ReasonRow> m_rows;
  int m_nRows = 0;
};

}  // namespace dialogs
