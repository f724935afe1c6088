#pragma once
// A record's text member and the table column it is stored in. A record lists its stored members once,
// in a table of these, and both directions between record and row walk that one table.
#include <cstddef>
#include <string>

#include "core/records/DurTableDef.h"

namespace core {

template <class Record, class Column>
struct MemberColumn {
  std::string Record::*member;
  Column column;
};

template <class Record, class Column, size_t N>
void StoreColumns(const Record& record, const MemberColumn<Record, Column> (&columns)[N], CDurRow& row) {
  for (const auto& c : columns)
    row[c.column] = record.*c.member;
}

template <class Record, class Column, size_t N>
void LoadColumns(Record& record, const MemberColumn<Record, Column> (&columns)[N], const CDurRow& row) {
  for (const auto& c : columns)
    record.*c.member = row[c.column];
}

}  // namespace core
