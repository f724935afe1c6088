/*
 * Invoke first turns each call into its record text and only then acts on it. A put sets the row,
 * the column, the counts or the cell at the current row and column. A get reads those back. Ids it
 * does not handle are recorded, change nothing and answer an empty value. Cells filled by Cell or
 * by a put of the value or text id are read back by those ids and the combo-box selection id,
 * always at the current row and column.
 */
#pragma once
// The spreadsheet grid of the tests: answers the grid's dispatch ids with a small state (current
// and active cell, row and column counts, cell values) and records every call in order as
// "put 102=3", "get 195", "call -550", with index arguments as "put 220[4]=16".
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "automation/AutomationObject.h"
#include "platform/text/Text.h"
#include "utilitylib/forms/GridContract.h"

namespace tvxtest {

class RecordingGrid : public automation::AutomationObject {
 public:
  std::u16string ClassName() const override { return u"RecordingGrid"; }

  std::vector<std::string> calls;
  // The active cell starts at 1,1 and no put changes it; only direct assignment does.
  int32_t row = 0, col = 0, activeRow = 1, activeCol = 1, maxRows = 0, maxCols = 0;
  std::map<std::pair<int32_t, int32_t>, automation::Variant> cells;

  void Cell(int32_t r, int32_t c, automation::Variant value) { cells[{r, c}] = std::move(value); }
  // The calls recorded since the last Take, and none kept.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  automation::HRESULT Invoke(automation::DispId id, uint16_t flags, std::vector<automation::Variant>& args,
                             automation::Variant& result, automation::ErrorInfo&) override {
    namespace grid = olvix::grid;
    // A put by reference is recorded and applied as a plain put.
    const bool put = flags & (automation::kPropertyPut | automation::kPropertyPutRef);
    std::string text = (put                                  ? "put "
                        : (flags & automation::kPropertyGet) ? "get "
                                                             : "call ") +
                       std::to_string(id);
    // A put's last argument is the new value and any before it are indexes: args {4, 16} on id 220
    // record "put 220[4]=16".
    const size_t indexes = put ? args.size() - 1 : args.size();
    for (size_t i = 0; i < indexes; ++i)
      text += "[" + Text(args[i]) + "]";
    if (put)
      text += "=" + Text(args.back());
    calls.push_back(text);
    // Cleared so that puts and unhandled ids answer empty, not what the caller passed in.
    result = {};
    if (put) {
      const automation::Variant& v = args.back();
      switch (id) {
        case grid::kRow:
          row = Number(v);
          break;
        case grid::kCol:
          col = Number(v);
          break;
        case grid::kMaxRows:
          maxRows = Number(v);
          break;
        case grid::kMaxCols:
          maxCols = Number(v);
          break;
        case grid::kValue:
        case grid::kText:
          cells[{row, col}] = v;
          break;
        default:
          break;
      }
      return automation::kOk;
    }
    switch (id) {
      case grid::kActiveRow:
        result = activeRow;
        break;
      case grid::kActiveCol:
        result = activeCol;
        break;
      case grid::kRow:
        result = row;
        break;
      case grid::kCol:
        result = col;
        break;
      case grid::kMaxRows:
        result = maxRows;
        break;
      case grid::kMaxCols:
        result = maxCols;
        break;
      case grid::kValue:
      case grid::kText:
      case grid::kTypeComboBoxCurSel: {
        auto it = cells.find({row, col});
        // An unset cell reads as an empty string, not an empty value.
        result = it == cells.end() ? automation::Variant(std::u16string()) : it->second;
        break;
      }
      default:
        break;
    }
    return automation::kOk;
  }

 protected:
  // Left empty: Invoke answers the ids by their numbers.
  const automation::DispatchMap& GetDispatchMap() const override {
    static const automation::DispatchMap none;
    return none;
  }

 private:
  // A value that does not convert to a 4-byte integer counts as 0.
  static int32_t Number(const automation::Variant& v) {
    automation::Variant n;
    return automation::Succeeded(v.ChangeType(automation::VarType::I4, n)) ? n.I4() : 0;
  }
  // Booleans get their own branch and are recorded as True or False. A value with no text form is
  // recorded by its type name.
  static std::string Text(const automation::Variant& v) {
    automation::Variant t;
    if (v.type() == automation::VarType::Bool)
      return v.Bool() ? "True" : "False";
    return automation::Succeeded(v.ChangeType(automation::VarType::BStr, t))
               ? plat::Utf16ToUtf8(t.BStr())
               : automation::VarTypeName(v.type());
  }
};

}  // namespace tvxtest
