/*
 * Checks the core record conversions: integers and two-digit padded integers to UTF-16 text, and
 * floats through a caller's printf format that must hold exactly one bounded floating conversion.
 * It also covers locale-free atof/atol-style reading of wire numbers with clamped longs,
 * ASCII-only digit and alphanumeric checks, and validation of eight-digit yyyymmdd dates.
 */
#include "core/records/Convert.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/install/Autostart.h"
#include "platform/install/ProgramFolder.h"
#include "tests/support/fixtures/TempHome.h"

using namespace core;

namespace {

// LongToStringPad2 pads only up to two characters and leaves negatives unpadded, so -5 stays "-5"
// rather than "-05".
TEST(Convert, NumbersUseTheWireForms) {
  EXPECT_EQ(LongToString(0), u"0");
  EXPECT_EQ(LongToString(-17), u"-17");
  EXPECT_EQ(LongToString(INT32_MIN), u"-2147483648");
  struct {
    int32_t in;
    const char16_t* out;
  } pad[] = {{3, u"03"}, {12, u"12"}, {123, u"123"}, {0, u"00"}, {-5, u"-5"}, {-12, u"-12"}};
  for (const auto& c : pad)
    EXPECT_EQ(LongToStringPad2(c.in), c.out) << c.in;
}

// A refused format yields an empty string rather than an error. The bounds shown are width 64 and
// precision 32: %65f and %.33f fail while %64.32f gives exactly 64 characters.
TEST(Convert, FloatsUseTheCallersFormatAndRefuseBadOnes) {
  struct {
    float value;
    const char* format;
    const char16_t* out;
  } cases[] = {
      {1.5f, "%.4f", u"1.5000"},
      {0.333f, "%.3f", u"0.333"},
      {2.0f, "%6.2f", u"  2.00"},
      {-0.25f, "%.1lf%%", u"-0.2%"},
      {1.5f, "x%gy", u"x1.5y"},
      {1.5f, "%d", u""},  // not a floating conversion
      {1.5f, "%s", u""},
      {1.5f, "%f %f", u""},  // would read a second argument
      {1.5f, "%*f", u""},
      {1.5f, "no conversion", u""},
      {1.5f, "%", u""},
      // Widths and precisions no field can use are refused instead of making gigabytes of text.
      {1.5f, "%2147483647f", u""},
      {1.5f, "%.2147483647f", u""},
      {1.5f, "%65f", u""},
      {1.5f, "%.33f", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToString(c.value, c.format), c.out) << c.format;
  EXPECT_EQ(FloatToString(1.5f, "%64.32f").size(), 64u);
}

// The wire's numbers are read as atof and atol read them, never with a locale's decimal comma.
TEST(Convert, WireNumbersAreReadLikeAtofAndAtol) {
  // AtolC clamps values past 32 bits to INT32_MAX or INT32_MIN while AtofC keeps the whole value;
  // "1,5" reads as 1 because the comma ends the number.
  struct {
    const char* text;
    double real;
    int32_t whole;
  } cases[] = {
      {"1.5000", 1.5, 1},
      {"  3.000", 3.0, 3},
      {"+2.25x", 2.25, 2},
      {"-7", -7.0, -7},
      {"", 0.0, 0},
      {"abc", 0.0, 0},
      {"1,5", 1.0, 1},
      {"01", 1.0, 1},
      {"99999999999", 99999999999.0, INT32_MAX},
      {"-99999999999", -99999999999.0, INT32_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(AtofC(c.text), c.real) << c.text;
    EXPECT_EQ(AtolC(c.text), c.whole) << c.text;
  }
  // The view holds five bytes, but reading stops at the embedded NUL, so the result is 12, not
  // 1234.
  EXPECT_EQ(AtolC(std::string_view("12\0"
                                   "34",
                                   5)),
            12);
}

// The empty text passes both checks; only ASCII 0-9 and letters count, so fullwidth digits,
// Arabic-Indic digits and Hangul fail.
TEST(Convert, TextChecks) {
  struct {
    const char16_t* text;
    bool digits, alnum;
  } cases[] = {
      {u"", true, true},         {u"0123456789", true, true},     {u"12a4", false, true},
      {u"AB12", false, true},    {u"A-1", false, false},          {u"A 1", false, false},
      {u"A가", false, false},    {u"\uFF11\uFF12", false, false},  // fullwidth digits are not ASCII
      {u"\u0661", false, false},                                   // Arabic-Indic digit one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsAllDigits(c.text), c.digits);
    EXPECT_EQ(IsAsciiAlnum(c.text), c.alnum);
  }
}

// A date needs exactly eight ASCII digits. A year divisible by 100 is leap only when divisible by
// 400 (2000 yes, 1900 no), and 0099 fails while 0100 and 9999 pass.
TEST(Convert, ValidDates) {
  struct {
    const char16_t* text;
    bool valid;
  } cases[] = {
      {u"20240229", true},
      {u"20230229", false},
      {u"20000229", true},
      {u"19000229", false},
      {u"20231301", false},
      {u"20230001", false},
      {u"20230100", false},
      {u"20230431", false},
      {u"20231231", true},
      {u"2023123", false},
      {u"202312311", false},
      {u"2023ab01", false},
      {u"2023-1-1", false},
      {u"00990101", false},
      {u"01000101", true},
      {u"99991231", true},
      {u"\uFF12\uFF10\uFF12\uFF14\uFF10\uFF11\uFF10\uFF11", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsValidYmd(c.text), c.valid) << std::string(c.text, c.text + 8);
}

}  // namespace
