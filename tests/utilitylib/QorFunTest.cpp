// The utilities class through Invoke, as a client calls it: conversions with write-back, text and
// number members, the SQL template filler, files and INI files in a temporary home, and the window
// members on offscreen widgets.
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <thread>

#include "automation/RuntimeError.h"
#include "platform/files/UserFolders.h"
#include "platform/text/Text.h"
#include "tests/support/fixtures/Fifos.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/utilitylib/support/Invoker.h"
#include "utilitylib/basic/ShellOpen.h"
#include "utilitylib/basic/SystemInfo.h"
#include "utilitylib/classes/OlvixEnums.h"
#include "utilitylib/classes/OlvixLibrary.h"

namespace tvxtest {
namespace {

using namespace automation;
using namespace olvix;

// Each expected error is the HRESULT that RuntimeErrorCode makes of a runtime error number,
// compared with what Raised reports for a call.
constexpr HRESULT kMismatch = RuntimeErrorCode(RuntimeErrorNumber::kTypeMismatch);
constexpr HRESULT kOverflow6 = RuntimeErrorCode(RuntimeErrorNumber::kOverflow);
constexpr HRESULT kInvalidCall5 = RuntimeErrorCode(RuntimeErrorNumber::kInvalidCall);
constexpr HRESULT kFileAccess75 = RuntimeErrorCode(RuntimeErrorNumber::kPathFileAccess);

// Builds a one-dimensional array with the given lower bound and one element per value, then moves
// the values in; Values({a, b}) gives elements 0 and 1 at lower bound 0.
SafeArray Values(std::vector<Variant> values, int32_t lower = 0) {
  SafeArray array({{lower, static_cast<uint32_t>(values.size())}});
  array.elements() = std::move(values);
  return array;
}

// Reads a returned or written-back array as texts; an element that is not a string shows as its
// type name in angle brackets, so a failed comparison shows where a non-text element sits.
std::vector<std::u16string> Texts(const Variant& array) {
  std::vector<std::u16string> out;
  for (const Variant& v : array.Array().elements())
    out.push_back(v.type() == VarType::BStr ? v.BStr()
                                            : u"<" + plat::Utf8ToUtf16(VarTypeName(v.type())) + u">");
  return out;
}

class QorFunTest : public ::testing::Test {
 protected:
  // Each test gets a new object made by ProgID and stops before any call if creation fails.
  void SetUp() override { ASSERT_EQ(OlvixClasses().Create(kQorFunProgId, m_fun.object), kOk); }

  Invoker m_fun;
};

TEST_F(QorFunTest, ChgConvertsAndWritesBlankValuesBack) {
  // value goes in by reference and after is what Chg leaves in it; result is compared only when
  // raised is kOk.
  struct Case {
    Variant value;
    int32_t section;
    HRESULT raised;
    Variant result, after;
  };
  // Blank inputs (empty text, spaces, Null, Empty) are written back, as empty text for xStr and as
  // a 16-bit zero for the other sections; every other value stays as it was, even when the call
  // raises. Currency is kept scaled by 10,000: "1,234.56" gives 12345600, and "0.00005" lies below
  // that scale and gives 0. Sections outside the known ones, such as 7 and -1, return Empty.
  const Case cases[] = {
      {u"", xStr, kOk, u"", u""},
      {u"  ", xLng, kOk, int32_t{0}, int16_t{0}},
      {Variant::Null(), xNum, kOk, int16_t{0}, int16_t{0}},
      {Variant(), xDbl, kOk, 0.0, int16_t{0}},
      {u"2.5", xLng, kOk, int32_t{2}, u"2.5"},  // half to even
      {u"3.5", xLng, kOk, int32_t{4}, u"3.5"},
      {u" 1,234 ", xLng, kOk, int32_t{1234}, u" 1,234 "},
      {u"1,234.56", xCur, kOk, Currency{12345600}, u"1,234.56"},
      {u"0.00005", xCur, kOk, Currency{0}, u"0.00005"},
      {u"-1.5e2", xDbl, kOk, -150.0, u"-1.5e2"},
      {u"5", xNum, kOk, u"5", u"5"},
      {u"5", 7, kOk, Variant(), u"5"},
      {u"5", -1, kOk, Variant(), u"5"},
      {u"abc", xLng, kMismatch, Variant(), u"abc"},
      {u"1,", xLng, kMismatch, Variant(), u"1,"},
      {u"3000000000", xLng, kOverflow6, Variant(), u"3000000000"},
      // A database's 64-bit integer keeps its digits; its binary value is no text and never blank.
      {int64_t{900719925474099}, xCur, kOk, Currency{9007199254740990000}, int64_t{900719925474099}},
      {int64_t{3000000000}, xLng, kOverflow6, Variant(), int64_t{3000000000}},
      {int64_t{3000000000}, xStr, kOk, int64_t{3000000000}, int64_t{3000000000}},
      {std::vector<uint8_t>{}, xNum, kOk, std::vector<uint8_t>{}, std::vector<uint8_t>{}},
      {std::vector<uint8_t>{0x31}, xLng, kMismatch, Variant(), std::vector<uint8_t>{0x31}},
  };
  for (const Case& c : cases) {
    // A fresh copy each round, so the write-back never alters the table and each case starts from
    // its own value.
    Variant value = c.value;
    // Variant::Ref hands Chg the variable itself, which is how its write-back reaches value.
    const HRESULT hr = m_fun.Call(u"Chg", {Variant::Ref(&value), c.section});
    // The trace names the written-back text, or ? when it is not a string.
    SCOPED_TRACE(plat::Utf16ToUtf8(c.after.type() == VarType::BStr ? c.after.BStr() : u"?") + " section " +
                 std::to_string(c.section));
    EXPECT_EQ(m_fun.Raised(hr), c.raised);
    if (c.raised == kOk) {
      EXPECT_EQ(m_fun.result, c.result);
    }
    // Checked after a raise too: "abc" with xLng raises a type mismatch and must still be "abc"
    // afterwards.
    EXPECT_EQ(value, c.after);
  }
  Variant omitted = u"7";
  ASSERT_EQ(m_fun.Call(u"Chg", {Variant::Ref(&omitted)}), kOk);  // the section defaults to xNum
  EXPECT_EQ(m_fun.result, Variant(u"7"));
}

TEST_F(QorFunTest, TextPiecesAndByteCountedHangul) {
  struct Case {
    const char16_t* member;
    std::vector<Variant> args;
    Variant result;
  };
  // Hangul syllables count as two bytes and Latin letters as one, so "가a" is 3 long; a byte count
  // ending inside a syllable drops it, and a start inside one begins at the next. StrMidHan on
  // "a가나" from byte 2 for 3 bytes covers 가 (bytes 2 and 3) and half of 나, giving 가; its count may
  // come as text, as "3". strSelect counts pieces from 1, so 0 and 4 on three pieces give empty
  // text; StrCount gives 1 for text without the separator and 0 for empty text.
  const Case cases[] = {
      {u"StrCount", {u"2,3", u","}, int32_t{2}},
      {u"StrCount", {u"23", u","}, int32_t{1}},
      {u"StrCount", {u"", u","}, int32_t{0}},
      {u"StrCount", {u"a::b", u"::"}, int32_t{2}},
      {u"strSelect", {u"10,20,30", u",", int32_t{2}}, u"20"},
      {u"strSelect", {u"10,20,30", u",", int32_t{3}}, u"30"},
      {u"strSelect", {u"10,20,30", u",", int32_t{4}}, u""},
      {u"strSelect", {u"10,20,30", u",", int32_t{0}}, u""},
      {u"StrLenHan", {u"가a"}, int32_t{3}},
      {u"StrLenHan", {u"가나"}, int32_t{4}},
      {u"StrLeftHan", {u"가나다", int32_t{3}}, u"가"},  // the cut through 나 drops its half
      {u"StrLeftHan", {u"가나다", int32_t{4}}, u"가나"},
      {u"StrLeftHan", {u"가나", int32_t{-1}}, u""},
      {u"StrRightHan", {u"가나다", int32_t{3}}, u"다"},
      {u"StrRightHan", {u"ab가", int32_t{9}}, u"ab가"},
      {u"StrMidHan", {u"a가나", int32_t{2}, int32_t{3}}, u"가"},
      {u"StrMidHan", {u"a가나", int32_t{3}}, u"나"},  // starting in 가's second byte
      {u"StrMidHan", {u"a가나", int32_t{1}, u"3"}, u"a가"},
      {u"StrMidHan", {u"a가나", int32_t{9}}, u""},
  };
  for (const Case& c : cases) {
    // Every case needs text as its first argument, as the trace reads it with BStr.
    SCOPED_TRACE(plat::Utf16ToUtf8(c.member) + " " + plat::Utf16ToUtf8(c.args[0].BStr()));
    // ASSERT stops at the first call that raises, since no case here expects an error.
    ASSERT_EQ(m_fun.Call(c.member, c.args), kOk);
    EXPECT_EQ(m_fun.result, c.result);
  }
}

// FormatX with xMoney_o writes 0 as "0" and xMoney_x writes it as empty text; fractions round half
// away from zero, so Currency{25000}, which is 2.5, gives "3". A 64-bit integer keeps all its
// digits and text that is no number comes back as it is. xDateStr reads 20240305 as year, month
// and day, while xDate takes that integer as a date serial and overflows; an unknown format code
// returns Empty.
TEST_F(QorFunTest, NumbersAmountsAndDates) {
  struct Case {
    const char16_t* member;
    std::vector<Variant> args;
    HRESULT raised;
    Variant result;
  };
  // DateGetWeek gives the weekday of a Date serial: 0 is a Saturday and -1.25, one whole day back,
  // a Friday; NaN, 1e300 and 2958466 lie outside the accepted range and raise an invalid call.
  // DateLastDate reads a year and month from text, trims spaces, accepts / as a separator, and
  // gives empty text for month 13, a one-digit month or no date at all.
  const Date tuesday{45356};  // 2024-03-05
  // fun한글금액 spells whole positive amounts and returns empty text for zero; a negative or
  // fractional amount raises a type mismatch. GetPercent rounds toward negative infinity: 1 of 3
  // gives 33 and -1 of 3 gives -34, while 100 times 2147483647 overflows. GetReplacePercent of 10
  // on 1000 gives 100 as Currency, 100000000 at the scale of 10,000. NumRound raises an invalid
  // call for counts of -3 and below, and an overflow for NaN, infinity and the counts 309 and
  // 32767, though 7.0, having no fraction, passes.
  const Case cases[] = {
      {u"fun한글금액", {int32_t{12345}}, kOk, u"일만이천삼백사십오원정"},
      {u"fun한글금액", {int32_t{1000000}}, kOk, u"일백만원정"},
      {u"fun한글금액", {1000010000.0}, kOk, u"일십억일만원정"},
      {u"fun한글금액", {int32_t{10}}, kOk, u"일십원정"},
      {u"fun한글금액", {100000000.0}, kOk, u"일억원정"},
      {u"fun한글금액", {int32_t{10100000}}, kOk, u"일천일십만원정"},
      {u"fun한글금액", {int32_t{0}}, kOk, u""},
      {u"fun한글금액", {int32_t{-5}}, kMismatch, {}},
      {u"fun한글금액", {1.5}, kMismatch, {}},
      {u"NumRound", {3.456, int16_t{2}, x반올림}, kOk, 3.5},
      {u"NumRound", {3.456, int16_t{2}, x올림}, kOk, 3.5},
      {u"NumRound", {3.456, int16_t{2}, x버림}, kOk, 3.4},
      {u"NumRound", {3.44, int16_t{2}, x반올림}, kOk, 3.4},
      {u"NumRound", {3.41, int16_t{2}, x올림}, kOk, 3.5},
      {u"NumRound", {-1.5, int16_t{2}, x반올림}, kOk, 0.0},
      {u"NumRound", {-1.5, int16_t{2}, x올림}, kOk, 0.0},
      {u"NumRound", {5.0, int16_t{2}, x반올림}, kOk, 5.0},
      {u"NumRound", {-3.0, int16_t{1}, x반올림}, kOk, 0.0},
      {u"NumRound", {3.456, int16_t{0}, x반올림}, kOk, 0.0},
      {u"NumRound", {3.456, int16_t{2}, int32_t{0}}, kOk, 3.0},
      {u"NumRound", {3.456, int16_t{-2}, x반올림}, kOk, 3.0},  // the fraction cut to nothing
      {u"NumRound", {3.456, int16_t{-3}, x반올림}, kInvalidCall5, {}},
      {u"NumRound", {3.456, int16_t{-32768}, x버림}, kInvalidCall5, {}},
      {u"NumRound", {3.456, int16_t{32767}, x반올림}, kOverflow6, {}},
      {u"NumRound", {3.456, int16_t{309}, x올림}, kOverflow6, {}},
      {u"NumRound", {std::nan(""), int16_t{2}, x반올림}, kOverflow6, {}},
      {u"NumRound", {HUGE_VAL, int16_t{2}, x반올림}, kOverflow6, {}},
      {u"NumRound", {7.0, int16_t{32767}, x반올림}, kOk, 7.0},  // no fraction: the count is not used
      {u"ChkSwitch", {int16_t{2}}, kOk, int16_t{1}},
      {u"ChkSwitch", {int16_t{-1}}, kOk, int16_t{0}},
      {u"ChkSwitch", {int16_t{0}}, kOk, int16_t{1}},
      {u"ChkSwitch", {true}, kOk, int16_t{0}},
      {u"ChkSwitch", {int16_t{32767}}, kOverflow6, {}},
      {u"GetReplacePercent", {int32_t{1000}, int32_t{10}}, kOk, Currency{100000000}},
      {u"GetPercent", {int32_t{100}, int32_t{29}}, kOk, int32_t{29}},
      {u"GetPercent", {int32_t{3}, int32_t{1}}, kOk, int32_t{33}},
      {u"GetPercent", {int32_t{3}, int32_t{-1}}, kOk, int32_t{-34}},
      {u"GetPercent", {int32_t{0}, int32_t{5}}, RuntimeErrorCode(RuntimeErrorNumber::kDivisionByZero), {}},
      {u"GetPercent", {int32_t{1}, int32_t{2147483647}}, kOverflow6, {}},
      {u"DateLastDate", {u"2024-02-10"}, kOk, u"29"},
      {u"DateLastDate", {u" 2023-02 "}, kOk, u"28"},
      {u"DateLastDate", {u"2024/12/01"}, kOk, u"31"},
      {u"DateLastDate", {u"2024-13-01"}, kOk, u""},
      {u"DateLastDate", {u"2024-1"}, kOk, u""},
      {u"DateLastDate", {u"abc"}, kOk, u""},
      {u"DateGetWeek", {tuesday}, kOk, u"화요일"},
      {u"DateGetWeek", {Date{0}}, kOk, u"토요일"},
      {u"DateGetWeek", {Date{-1.25}}, kOk, u"금요일"},
      {u"DateGetWeek", {Date{-657434}}, kOk, u"금요일"},  // 0100-01-01
      {u"DateGetWeek", {Date{std::nan("")}}, kInvalidCall5, {}},
      {u"DateGetWeek", {Date{1e300}}, kInvalidCall5, {}},
      {u"DateGetWeek", {Date{2958466}}, kInvalidCall5, {}},
      {u"FormatX", {int32_t{1234567}, xMoney_o}, kOk, u"1,234,567"},
      {u"FormatX", {int32_t{0}, xMoney_o}, kOk, u"0"},
      {u"FormatX", {int32_t{0}, xMoney_x}, kOk, u""},
      {u"FormatX", {1234.5, xMoney_o}, kOk, u"1,235"},  // half away from zero
      {u"FormatX", {-2.5, xMoney_x}, kOk, u"-3"},
      {u"FormatX", {Currency{25000}, xMoney_o}, kOk, u"3"},
      {u"FormatX", {int64_t{-9007199254740993}, xMoney_o}, kOk, u"-9,007,199,254,740,993"},
      {u"FormatX", {u"1,234", xMoney_x}, kOk, u"1,234"},
      {u"FormatX", {u"abc", xMoney_o}, kOk, u"abc"},
      {u"FormatX", {int32_t{20240305}, xDateStr}, kOk, u"2024-03-05"},
      {u"FormatX", {u"20240305", xDateStr}, kOk, u"2024-03-05"},
      {u"FormatX", {tuesday, xDate}, kOk, u"2024-03-05"},
      {u"FormatX", {u"2024/3/5", xDate}, kOk, u"2024-03-05"},
      {u"FormatX", {int32_t{20240305}, xDate}, kOverflow6, {}},
      {u"FormatX", {Variant::Null(), xDate}, kOk, Variant::Null()},
      {u"FormatX", {int32_t{1}, int32_t{9}}, kOk, {}},
      {u"MidWrite", {int32_t{1}, u"x", Mid_Str}, kOk, {}},
      {u"ErrSave", {u"x"}, kOk, {}},
  };
  for (const Case& c : cases) {
    // The index comes from the case's address, since each member's name repeats across many cases.
    SCOPED_TRACE(plat::Utf16ToUtf8(c.member) + " #" + std::to_string(&c - cases));
    EXPECT_EQ(m_fun.Raised(m_fun.Call(c.member, c.args)), c.raised);
    if (c.raised == kOk) {
      EXPECT_EQ(m_fun.result, c.result);
    }
  }
}

TEST_F(QorFunTest, SqlTwistFillsTheTemplateWithCheckedValues) {
  // '@1' takes text, #@2# a date and 0@3 a number; text is quoted with its own quotes doubled, so
  // O'Brien becomes 'O''Brien'.
  const std::u16string insert = u"INSERT INTO T (a,b,c) VALUES ('@1',#@2#,0@3)";
  struct Case {
    std::u16string sql;
    std::vector<Variant> values;
    HRESULT raised;
    std::u16string result;
  };
  // Slot 0 of the values is never named, so each list starts with Empty. A number slot given "1 OR
  // 1=1" or a date slot given "yesterday" raises a type mismatch, a slot past the end raises
  // subscript out of range, and a template with no slot gives empty text.
  const Case cases[] = {
      {insert,
       {Variant(), u"kim", u"2024-03-05", int32_t{42}},
       kOk,
       u"INSERT INTO T (a,b,c) VALUES ( 'kim',#2024-03-05#,42)"},
      {insert,
       {Variant(), u"O'Brien", Date{45356}, u"-1.5"},
       kOk,
       u"INSERT INTO T (a,b,c) VALUES ( 'O''Brien',#2024-03-05#,-1.5)"},
      {u"UPDATE T SET a = '@1' WHERE 1", {Variant(), u"x"}, kOk, u"UPDATE T SET a =  'x')"},
      {insert,
       {Variant(), u"kim", u"2024-03-05", int64_t{9007199254740993}},
       kOk,
       u"INSERT INTO T (a,b,c) VALUES ( 'kim',#2024-03-05#,9007199254740993)"},
      {insert, {Variant(), u"kim", u"2024-03-05", u"1 OR 1=1"}, kMismatch, u""},
      {insert, {Variant(), u"kim", u"yesterday", int32_t{1}}, kMismatch, u""},
      {insert,
       {Variant(), u"kim", u"2024-03-05"},
       RuntimeErrorCode(RuntimeErrorNumber::kSubscriptOutOfRange),
       u""},
      {u"SELECT 1", {}, kOk, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::Utf16ToUtf8(c.sql));
    // Values gives lower bound 0, so @n reads element n.
    EXPECT_EQ(m_fun.Raised(m_fun.Call(u"SqlTwist", {Values(c.values), c.sql})), c.raised);
    if (c.raised == kOk) {
      EXPECT_EQ(m_fun.result, Variant(c.result));
    }
  }
  // The first argument must be an array; text there raises a type mismatch.
  EXPECT_EQ(m_fun.Raised(m_fun.Call(u"SqlTwist", {u"not an array", insert})), kMismatch);
}

TEST_F(QorFunTest, FilesInTheAnsiCodePage) {
  TempHome home;
  const std::u16string folder = plat::Utf8ToUtf16(home.file("made"));
  // The third argument names a folder that does not exist yet; the write makes it, and the text
  // goes out in code page 949 with a CRLF ending.
  ASSERT_EQ(m_fun.Call(u"FileWrite", {folder + u"/a.txt", u"가,b", folder}), kOk);
  EXPECT_EQ(home.read("made/a.txt"), plat::Utf8ToCp949("가,b") + "\r\n");
  // Without that argument a missing folder is not made and the call raises file not found.
  EXPECT_EQ(m_fun.Raised(m_fun.Call(u"FileWrite", {plat::Utf8ToUtf16(home.file("none/x/a.txt")), u"x"})),
            RuntimeErrorCode(RuntimeErrorNumber::kFileNotFound));

  home.write("items.txt", "a, \"b,c\" ,d\r\n" + plat::Utf8ToCp949("가나") + "\r\n");
  // Seven old elements: FileLoad keeps element 0, fills from 1 with the file's fields and shrinks
  // the array to fit, so old5 and old6 are gone.
  Variant items = Values({u"old0", u"old1", u"old2", u"old3", u"old4", u"old5", u"old6"});
  // The path is padded with spaces, which the call trims; fields split on commas and lines, quotes
  // keep a comma inside, spaces around a field go, and the CP949 line reads back as 가나.
  ASSERT_EQ(m_fun.Call(u"FileLoad",
                       {Variant::Ref(&items), u" " + plat::Utf8ToUtf16(home.file("items.txt")) + u" "}),
            kOk);
  EXPECT_EQ(m_fun.result, Variant(true));
  EXPECT_EQ(Texts(items), (std::vector<std::u16string>{u"old0", u"a", u"b,c", u"d", u"가나"}));
  // A missing file raises file not found, unlike the access error the cases below expect.
  EXPECT_EQ(
      m_fun.Raised(m_fun.Call(u"FileLoad", {Variant::Ref(&items), plat::Utf8ToUtf16(home.file("gone.txt"))})),
      RuntimeErrorCode(RuntimeErrorNumber::kFileNotFound));
  // What is there but no file to read: a folder, a FIFO (never waited on), a file without permission.
  home.write("folder/.keep", "");
  home.write("closed.txt", "x");
  std::filesystem::permissions(home.file("closed.txt"), std::filesystem::perms::none);
  // A superuser reads the file despite its permissions, so that case is skipped then.
  const bool canBypass = ::access(home.file("closed.txt").c_str(), R_OK) == 0;  // the superuser
  for (const char* name : {"folder", "fifo.txt", "closed.txt"}) {
    if (canBypass && std::string(name) == "closed.txt")
      continue;
    SCOPED_TRACE(name);
    HRESULT raised = kOk;
    const auto load = [&] {
      raised =
          m_fun.Raised(m_fun.Call(u"FileLoad", {Variant::Ref(&items), plat::Utf8ToUtf16(home.file(name))}));
    };
    if (std::string(name) == "fifo.txt")
      EXPECT_TRUE(ReturnsBesideFifos({home.file(name)}, load));
    else
      load();
    // A folder, a FIFO and an unreadable file each raise the path/file access error with its
    // Korean description.
    EXPECT_EQ(raised, kFileAccess75);
    EXPECT_EQ(m_fun.error.description, u"경로/파일 액세스 오류입니다.");
  }
  // None of the failed loads changed the array.
  EXPECT_EQ(Texts(items), (std::vector<std::u16string>{u"old0", u"a", u"b,c", u"d", u"가나"}));

  home.write("d/B.txt", "1");
  home.write("d/a.TXT", "2");
  home.write("d/c.dat", "3");
  const std::u16string d = plat::Utf8ToUtf16(home.file("d"));
  // The extension matches without regard to case, so a.TXT counts and c.dat does not; a pattern
  // matching nothing gives one empty text.
  ASSERT_EQ(m_fun.Call(u"FileFound", {d + u"/*.txt"}), kOk);
  EXPECT_EQ(Texts(m_fun.result), (std::vector<std::u16string>{u"B.txt", u"a.TXT"}));
  ASSERT_EQ(m_fun.Call(u"FileFound", {d + u"/*.*"}), kOk);
  EXPECT_EQ(Texts(m_fun.result).size(), 3u);
  ASSERT_EQ(m_fun.Call(u"FileFound", {d + u"/?.zip"}), kOk);
  EXPECT_EQ(Texts(m_fun.result), (std::vector<std::u16string>{u""}));

  // With the third argument true an existing target is kept and the call returns 0; false
  // overwrites it and returns 1.
  ASSERT_EQ(m_fun.Call(u"FileCopy", {d + u"/B.txt", d + u"/c.dat", true}), kOk);
  EXPECT_EQ(m_fun.result, Variant(int32_t{0}));
  EXPECT_EQ(home.read("d/c.dat"), "3") << "fail-if-exists left the target";
  ASSERT_EQ(m_fun.Call(u"FileCopy", {d + u"/B.txt", d + u"/c.dat", false}), kOk);
  EXPECT_EQ(m_fun.result, Variant(int32_t{1}));
  EXPECT_EQ(home.read("d/c.dat"), "1");
  // FileDel returns 1 when it removed the file and 0 when it was already gone.
  ASSERT_EQ(m_fun.Call(u"FileDel", {d + u"/c.dat"}), kOk);
  EXPECT_EQ(m_fun.result, Variant(int32_t{1}));
  ASSERT_EQ(m_fun.Call(u"FileDel", {d + u"/c.dat"}), kOk);
  EXPECT_EQ(m_fun.result, Variant(int32_t{0}));

  // The first argument lists folders split by semicolons; one that does not exist is passed over,
  // and the name and extension are joined into the path returned.
  ASSERT_EQ(m_fun.Call(u"FileSearch", {u"/nowhere;" + d, u"B", u".txt"}), kOk);
  EXPECT_EQ(m_fun.result, Variant(d + u"/B.txt"));
  ASSERT_EQ(m_fun.Call(u"FileSearch", {d, u"missing", u".txt"}), kOk);
  EXPECT_EQ(m_fun.result, Variant(u""));

  ASSERT_EQ(m_fun.Call(u"FileSpace", {d, xBytesPerSector}), kOk);
  EXPECT_GT(m_fun.result.I4(), 0);
  // A missing path gives 0 rather than raising.
  ASSERT_EQ(m_fun.Call(u"FileSpace", {d + u"/missing", xTotalNumberofClusters}), kOk);
  EXPECT_EQ(m_fun.result, Variant(int32_t{0}));
}

TEST_F(QorFunTest, IniFilesBareNamesAndBufferSize) {
  TempHome home;
  const std::u16string hangul(200, u'가');
  // INIWrite is a property, written with Put; a bare file name resolves under the config folder of
  // the temporary home.
  m_fun.Put(u"INIWrite", {u"Sec", u"Long", u"olvix.ini", std::u16string(400, u'x')});
  m_fun.Put(u"INIWrite", {u"Sec", u"Han", u"olvix.ini", hangul});
  EXPECT_FALSE(home.read("config/olvix.ini").empty()) << "a bare name lives in the Windows folder";
  struct Case {
    const char16_t* key;
    int32_t bytes;
    std::u16string result;
  };
  // The count is a buffer size in bytes with room for a terminator: 255 leaves 254 one-byte
  // characters, and each Hangul syllable takes two bytes. A size of 1 leaves nothing, and a
  // missing key gives empty text.
  const Case cases[] = {
      {u"Long", 1000, std::u16string(400, u'x')},
      {u"Long", 255, std::u16string(254, u'x')},
      {u"Han", 1000, hangul},
      {u"Han", 6, std::u16string(2, u'가')},  // 5 bytes: the third syllable's half is dropped
      {u"Han", 1, u""},
      {u"Missing", 1000, u""},
  };
  for (const Case& c : cases) {
    // The section is asked as sec but was written as Sec, so its name is matched without regard to
    // case.
    ASSERT_EQ(m_fun.Call(u"INIRead", {u"sec", c.key, c.bytes, u"olvix.ini"}), kOk);
    EXPECT_EQ(m_fun.result, Variant(c.result)) << plat::Utf16ToUtf8(c.key) << " " << c.bytes;
  }
  EXPECT_EQ(m_fun.Get(u"INIWrite", {u"Sec", u"Long", u"olvix.ini"}), kException)
      << "the property is write-only";
}

TEST_F(QorFunTest, SystemNamesAndFolders) {
  TempHome home;
  ASSERT_EQ(m_fun.Call(u"SysDir"), kOk);
  // SysDir is a fixed path, not one read from the system.
  EXPECT_EQ(m_fun.result, Variant(u"/usr/lib"));
  ASSERT_EQ(m_fun.Call(u"SysWinDir"), kOk);
  // SysWinDir is the config home, the folder a bare INI name resolves in.
  EXPECT_EQ(m_fun.result, Variant(plat::Utf8ToUtf16(plat::ConfigHome())));
  char host[256] = {};
  // One byte short of the buffer, so the zero-filled last byte always ends the name.
  gethostname(host, sizeof host - 1);
  ASSERT_EQ(m_fun.Call(u"SysComName"), kOk);
  EXPECT_EQ(m_fun.result, Variant(plat::Utf8ToUtf16(host)));
  ASSERT_EQ(m_fun.Call(u"SysUserName"), kOk);
  EXPECT_FALSE(m_fun.result.BStr().empty());
  utsname info{};
  uname(&info);
  ASSERT_EQ(m_fun.Call(u"SysWinVer"), kOk);
  EXPECT_EQ(m_fun.result, Variant(plat::Utf8ToUtf16(std::to_string(VersionNumberOf(info.release)))));
  EXPECT_EQ(VersionNumberOf("6.1.0-18-amd64"), 6u | 1u << 8);
  EXPECT_EQ(VersionNumberOf("5.15.133.1-microsoft"), 5u | 15u << 8 | 133u << 16);
}

// The window members act on the GUI thread of a QApplication only.
class QorFunWindowTest : public QorFunTest {
 protected:
  // A QApplication is made once, in statics that outlive every test, and only when none exists
  // yet; argc and argv must stay valid as long as the application does.
  static void SetUpTestSuite() {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "olvix-test";
      static char* argv[] = {name, nullptr};
      static QApplication app(argc, argv);
    }
  }
  // The window id is cut to 32 bits, the width clients pass it in.
  int32_t IdOf(QWidget& widget) { return static_cast<int32_t>(widget.winId()); }
};

TEST_F(QorFunWindowTest, ClarityCornersAndLockedColours) {
  QWidget form;
  form.resize(200, 200);
  auto* locked = new QLineEdit(&form);
  locked->setReadOnly(true);
  auto* unlocked = new QLineEdit(&form);
  auto* combo = new QComboBox(&form);
  combo->setProperty("locked", true);
  QPalette marked = unlocked->palette();
  marked.setColor(QPalette::Text, QColor(0, 0, 0xC0));
  unlocked->setPalette(marked);
  const int32_t id = IdOf(form);

  // A call from another thread must leave the window untouched; its result is ignored.
  std::thread([&] { m_fun.Call(u"WindowsClarity", {id}); }).join();
  EXPECT_DOUBLE_EQ(form.windowOpacity(), 1.0) << "nothing off the GUI thread";
  ASSERT_EQ(m_fun.Call(u"WindowsClarity", {id}), kOk);
  // An opacity of 180 out of 255.
  EXPECT_NEAR(form.windowOpacity(), 180 / 255.0, 0.01);

  // Sizes go in twips, 1440 per inch; at 96 dots per inch one pixel is 15 twips, so 100 pixels go
  // in as 1500.
  const int twipsPerPixel = 1440 / form.logicalDpiX();
  ASSERT_EQ(m_fun.Call(u"WindowsCornerRound", {id, 100 * twipsPerPixel, 80 * twipsPerPixel, int32_t{30}}),
            kOk);
  const QRegion mask = form.mask();
  // (50, 40) lies inside the 100 by 80 region and (50, 1) on its top edge clear of the corners;
  // (1, 1) falls in a cut corner and (150, 40) past the width.
  EXPECT_TRUE(mask.contains(QPoint(50, 40)));
  EXPECT_TRUE(mask.contains(QPoint(50, 1)));
  EXPECT_FALSE(mask.contains(QPoint(1, 1))) << "the corner is cut";
  EXPECT_FALSE(mask.contains(QPoint(150, 40))) << "the width is in twips";

  ASSERT_EQ(m_fun.Call(u"LockColorChange", {id}), kOk);
  // Read-only edits and widgets with the locked property take the marked colour; the unlocked
  // edit, though given that colour, is set back to black.
  EXPECT_EQ(locked->palette().color(QPalette::Text), QColor(0, 0, 0xC0));
  EXPECT_EQ(combo->palette().color(QPalette::Text), QColor(0, 0, 0xC0));
  EXPECT_EQ(unlocked->palette().color(QPalette::Text), QColor(Qt::black));
  ASSERT_EQ(m_fun.Call(u"MenuBarReflash", {int32_t{12345678}}), kOk) << "an unknown window is no error";
}

TEST_F(QorFunWindowTest, FileOpenHandsOnlyPathsAndWebAddressesToTheOpener) {
  std::vector<std::string> opened;
  // The opener is swapped for one that records, then put back once the calls are done.
  const UrlOpener previous = SetUrlOpener([&](const std::string& url) { opened.push_back(url); });
  for (const char16_t* target : {u"https://example.org/a b", u"javascript:alert(1)", u"/tmp/x y.txt", u"  "})
    ASSERT_EQ(m_fun.Call(u"FileOpen", {target}), kOk);
  SetUrlOpener(previous);
  // Only the web address and the local path reach the opener, percent-encoded and the path made a
  // file URL; the javascript: target and the blank one are dropped.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a%20b", "file:///tmp/x%20y.txt"}));
}

}  // namespace
}  // namespace tvxtest
