#pragma once
// Builds the statement texts of the generic table layer. Every value becomes a '?' placeholder whose
// text is collected, in order, in Params(); the texts keep the table layer's fixed shape (spacing,
// separators, the blank before ';').
#include <string>
#include <string_view>
#include <vector>

#include "core/records/DurTableDef.h"
#include "core/store/CppSQLite3.h"

namespace core {

// What the DUR_PRSC insert writes into CPMD_ADM_NM in place of the row's value: 0x02 0x02, the code of
// the failure that entered unsent mode ("%5.5d"), its local time ("%Y%m%d%H%M%S") and the insert time.
struct UnsentFailure {
  std::string code;
  std::string time;
};

class CDurSql {
 public:
  // Text = verb, no parameters, the next list item is the first.
  void Begin(std::string_view verb);

  // CREATE TABLE name ( col type,...[,CRE_YMD_HMS DATE][,Primary Key(k1, k2)] );
  void BuildCreate(const CDurTableDef& def);
  // INSERT INTO name VALUES (?,...[,datetime('now','localtime')]); with CPMD_ADM_NM filled from
  // `failure` and the insert time, never from the row.
  void BuildInsert(const CDurTableDef& def, const CDurRow& row, const UnsentFailure& failure);
  // SELECT c1, c2 FROM name [WHERE w1 = ? AND w2 = ? ][ORDER BY o1, o2 ][DESC];
  // `where` and `orderBy` may be null (no WHERE / ORDER BY part); condition values come from `values`.
  void BuildSelect(const std::vector<int>& select, const CDurTableDef& def, const std::vector<int>* where,
                   const std::vector<std::string>* orderBy, bool descending, const CDurRow& values);
  // DELETE FROM name [WHERE w1 = ? AND ... ];
  void BuildDelete(const CDurTableDef& def, const std::vector<int>* where, const CDurRow& values);
  // SELECT COUNT(0) AS CNT FROM name;
  void BuildCount(const CDurTableDef& def);
  // [ AND ]name = ?
  void AppendCondition(const CIoItem& item, const std::string& value);

  const std::string& Text() const { return m_text; }
  const SqlParams& Params() const { return m_params; }

 private:
  void Append(std::string_view piece);
  // Appends a separator unless this is the first item of a list; the next item is not the first.
  void Separate(std::string_view separator);
  // FROM name [WHERE w1 = ? AND ... ] with the condition values taken from `values`.
  void AppendFromWhere(const CDurTableDef& def, const std::vector<int>* where, const CDurRow& values);

  std::string m_text;
  SqlParams m_params;
  bool m_first = true;
};

}  // namespace core
