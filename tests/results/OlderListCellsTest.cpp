// The cells of the older result window's list, as a table of findings and columns.
#include "results/older/OlderListCells.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/results/support/TestFinding.h"
#include "ui/controls/QuickListItemInfo.h"

using namespace results;
using check::C점검결과;
using resultstest::Finding;
using resultstest::MakeFinding;

namespace {

TEST(OlderListCells, EachColumnShowsItsPartOfTheFinding) {
  struct Case {
    const char* name;
    Finding finding;
    int prscClass;
    bool excluded;
    int column;
    std::u16string text;
    int textMode;
    std::u16string first, second;
    bool checkBox;
    bool checked;
  } cases[] = {
      {"nothing in column 0", {}, 3, false, 0, u"", 0, u"", u"", false, false},
      {"marker I offers the check box", {.marker = "I"}, 3, false, 1, u"", 0, u"", u"", true, false},
      {"marker J, ticked", {.marker = "J"}, 3, true, 1, u"", 0, u"", u"", true, true},
      {"marker K offers none", {.marker = "K"}, 3, false, 1, u"", 0, u"", u"", false, false},
      {"prescription comparison", {.type = "M"}, 3, false, 2, u"처방비교", 0, u"", u"", false, false},
      {"dispensing comparison", {.type = "P"}, 3, false, 2, u"조제비교", 0, u"", u"", false, false},
      {"local finding", {.type = "L"}, 3, false, 2, u"처방전내", 0, u"", u"", false, false},
      {"local finding of class 4", {.type = "L"}, 4, false, 2, u"판매약품", 0, u"", u"", false, false},
      {"another source as it is", {.type = "X"}, 3, false, 2, u"X", 0, u"", u"", false, false},
      {"bracket first",
       {},
       3,
       false,
       3,
       u"[병용금기] 함께 쓰지 않음",
       1,
       u"[병용금기]",
       u" 함께 쓰지 않음",
       false,
       false},
      {"bracket in the middle",
       {.message = "주의 [중복] 성분"},
       3,
       false,
       3,
       u"주의 [중복] 성분",
       1,
       u"[중복]",
       u" 성분",
       false,
       false},
      {"no bracket", {.message = "그냥 내용"}, 3, false, 3, u"그냥 내용", 0, u"", u"", false, false},
      {"first drug", {}, 3, false, 4, u"입력약 641900010", 0, u"", u"", false, false},
      {"second drug", {}, 3, false, 5, u"복용약 642100020", 0, u"", u"", false, false},
      {"code beside a text", {.code = u"D", .text = u"사유 D"}, 3, false, 6, u"D", 0, u"", u"", false, false},
      {"a text without a code", {.text = u"내 사유"}, 3, false, 6, u"Text입력", 0, u"", u"", false, false},
      {"a code without a text", {.code = u"D"}, 3, false, 6, u"", 0, u"", u"", false, false},
      {"the reason text",
       {.code = u"T", .text = u"내 사유"},
       3,
       false,
       7,
       u"내 사유",
       0,
       u"",
       u"",
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<C점검결과> result = MakeFinding(c.finding);
    ui::QuickListItemInfo info;
    // What an earlier cell left in the kept fields does not leak into this one.
    info.textMode = 1;
    // ResetForRequest must clear the textMode of 1 set just above; otherwise the cases without a
    // bracket would report mode 1.
    info.ResetForRequest();
    info.subItem = c.column;
    FillOlderCellInfo(info, *result, c.excluded, c.prscClass);
    EXPECT_EQ(info.text, c.text);
    // Columns 0 and 1 get no tool tip; from column 2 on, the tool tip equals the cell text.
    EXPECT_EQ(info.tooltip, c.column >= 2 ? c.text : u"") << "a cut text reads whole as the tool tip";
    EXPECT_EQ(info.textMode, c.textMode);
    if (c.textMode == 1) {
      EXPECT_EQ(info.firstPart, c.first);
      EXPECT_EQ(info.secondPart, c.second);
    }
    EXPECT_EQ(info.hasCheckBox, c.checkBox);
    // checkState is a bit set, so only the checked bit is tested.
    EXPECT_EQ((info.checkState & ui::kCheckStateChecked) != 0, c.checked);
    // A selected row's colour covers the whole row, its check box included.
    EXPECT_FALSE(info.noSelection);
    EXPECT_FALSE(info.checkBoxNoSelection);
  }
}

}  // namespace
