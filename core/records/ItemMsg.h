#pragma once
// One table ("item") of a message body and the owning list of the tables of one body.
//
// Wire form of a table with rows: the row count as three decimal digits, the column count as two,
// then every row (each field followed by 0x10), then 0x01. A table without rows is the single 0x01.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/records/DataMsg.h"
#include "core/records/DurPtrList.h"

namespace core {

class CItemMsg {
 public:
  // Returned by Parse and ReadField for "no position": the text ran out.
  static constexpr size_t npos = std::string_view::npos;

  CItemMsg() = default;
  virtual ~CItemMsg() = default;
  CItemMsg(const CItemMsg&) = default;
  CItemMsg& operator=(const CItemMsg&) = default;

  // Appends a copy of `row` and takes its field count as the table's column count (so a table whose
  // rows differ in width carries the count of the last row added). The caller keeps its row.
  void AddRow(const CStringArrayA& row);

  int GetColumnCount() const { return m_nColumnCount; }
  // Rows added, or for a received table the rows its counts announce.
  int GetRowCount() const { return std::max(m_arrData.GetSize(), m_nRowCount); }
  // Row `index`; an announced row that the bytes did not hold reads as a row of empty fields, and an
  // index outside the table gives an empty row.
  const CDataMsg& GetRow(int index) const;
  // The rows held: those added, or those a received table's bytes held (up to the last one with a
  // field that is not empty).
  const CDataMsgArray& Rows() const { return m_arrData; }
  // False when the table cannot be written in the body's counts: more than 999 rows or 99 columns.
  bool FitsCounts() const;
  // True for a received table whose counts were not three and two ASCII digits (it has no rows).
  bool IsMalformed() const { return m_bMalformed; }
  // False for a received table whose bytes end before the fields its counts announce (those read as
  // empty) or hold more after them: its fields do not match its counts. A reader that takes every
  // announced row as a record refuses such a table.
  bool FieldsMatchCounts() const { return !m_bCountsMismatch; }

  // Serialises the table into its text member and returns it.
  const std::string& Build();
  // Appends the same bytes as Build to `out` without keeping them in the table; false, with nothing
  // appended, for a table that does not fit the counts (FitsCounts), which would read as other tables.
  bool AppendTo(std::string& out) const;
  const std::string& GetText() const { return m_strText; }

  // Reads one table from `text`, one run of a body that ends with the table's 0x01 (a NUL byte or the
  // end of the view ends it too). The counts must be exactly three and two ASCII digits; otherwise
  // the table is malformed and gets no rows and no columns. Fields missing from the text read as
  // empty; only the fields the text holds are kept, so the memory of a table follows its bytes, not
  // its counts. Returns the position after the last field read, after the 0x01 of a table without
  // rows, or npos when the text ran out.
  size_t Parse(std::string_view text);

  // Reads one field of `text` at `pos` into `field`: the bytes up to the next 0x10, which is skipped.
  // Returns the position after the 0x10, or npos when the text ends first (the bytes read so far stay
  // in `field`). A NUL byte ends the text.
  static size_t ReadField(std::string_view text, size_t pos, std::string& field);

 private:
  friend class CPacket;
  // Parse with the run's content (the text up to its first 0x01 or NUL) already known, as CPacket
  // knows it from cutting the body.
  size_t ParseCut(std::string_view text, std::string_view content);

  std::string m_strText;
  int m_nColumnCount = 0;
  int m_nRowCount = 0;  // rows a received table announces
  CDataMsg m_blankRow;  // what an announced row that the bytes did not hold reads as
  bool m_bMalformed = false;
  bool m_bCountsMismatch = false;
  CDataMsgArray m_arrData;
};

// A table of one row holding copies of `fields`, in order (how a request puts its fields on the wire).
std::unique_ptr<CItemMsg> OneRowItem(std::initializer_list<const std::string*> fields);

// The tables of one body, in order; the list owns them.
class CItemMsgList : public CDurPtrList<CItemMsg> {
 public:
  CItemMsgList() = default;
  ~CItemMsgList() override { RemoveAll(); }
};

}  // namespace core
