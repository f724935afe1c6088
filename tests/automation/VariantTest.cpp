/*
 * Tests the automation Variant type. A parameterised table drives ChangeType over pairs of source
 * value and target type. Each row compares the returned code and, only when that code succeeds,
 * the converted value. Separate tests cover by-reference variants, the layout and bounds of
 * multi-dimensional arrays, whether copied arrays stay independent, byte-array equality, the
 * Missing marker and decimal text read under a comma locale.
 */
#include "automation/Variant.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>

#include "tests/support/fixtures/CommaLocale.h"

namespace automation {
namespace {

// One row of the conversion table. `what` labels the row in printed parameters and failure
// messages, and `hr` is the expected code. `expected` is compared only when `hr` succeeds, so
// failure rows carry an empty Variant that is never looked at.
struct Conversion {
  const char* what;
  Variant from;
  VarType to;
  HRESULT hr;
  Variant expected;
};

// gtest finds PrintTo through argument-dependent lookup in this namespace. Without it, a failing
// row's parameter would be printed as raw bytes instead of its label.
void PrintTo(const Conversion& c, std::ostream* os) {
  *os << c.what;
}

class VariantConversionTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(VariantConversionTest, ConvertsWithAutomationRules) {
  const Conversion& c = GetParam();
  Variant out;
  // The code is checked before the value, so a row whose conversion fails reports the wrong code
  // instead of comparing an unset `out`.
  EXPECT_EQ(c.from.ChangeType(c.to, out), c.hr) << c.what;
  if (Succeeded(c.hr)) {
    // Uses operator== rather than EXPECT_EQ, so Variant needs no printer. The byte-array test
    // shows I8 5 is not equal to I4 5, so the target type has to match as well as the value.
    EXPECT_TRUE(out == c.expected) << c.what;
  }
}

// Currency counts ten-thousandths: I4 3 becomes 30000, -12345 prints as -1.2345, and 35000 is 3.5,
// which rounds to the even 4. 2.5 rounds to 2, also toward even. Date 45292.5 is that many days
// from the epoch plus half a day, giving noon, and -1.25 gives 1899-12-29 06:00. 9007199254740993
// is 2^53+1, which a double cannot hold, so those rows fail if any conversion step passes through
// R8. The lowest currency, -922337203685477.5808, rounds to -922337203685478.
INSTANTIATE_TEST_SUITE_P(
    Table, VariantConversionTest,
    ::testing::Values(
        Conversion{"true reads as -1", Variant(true), VarType::I4, kOk, Variant(int32_t{-1})},
        Conversion{"false reads as 0", Variant(false), VarType::I2, kOk, Variant(int16_t{0})},
        Conversion{"nonzero is true", Variant(int32_t{7}), VarType::Bool, kOk, Variant(true)},
        Conversion{"bool as text", Variant(true), VarType::BStr, kOk, Variant(u"True")},
        Conversion{"text to I4, blanks ignored", Variant(u" 42 "), VarType::I4, kOk, Variant(int32_t{42})},
        Conversion{"text not a number", Variant(u"4x2"), VarType::I4, kTypeMismatch, Variant()},
        Conversion{"text True to bool", Variant(u"true"), VarType::Bool, kOk, Variant(true)},
        Conversion{"I2 overflow", Variant(int32_t{40000}), VarType::I2, kOverflow, Variant()},
        Conversion{"half rounds to even", Variant(2.5), VarType::I4, kOk, Variant(int32_t{2})},
        Conversion{"C-locale decimal text", Variant(1.5), VarType::BStr, kOk, Variant(u"1.5")},
        Conversion{"R4 text keeps 7 digits", Variant(0.1f), VarType::BStr, kOk, Variant(u"0.1")},
        Conversion{"currency exact from I4", Variant(int32_t{3}), VarType::Currency, kOk,
                   Variant(Currency{30000})},
        Conversion{"currency text", Variant(Currency{-12345}), VarType::BStr, kOk, Variant(u"-1.2345")},
        Conversion{"date text", Variant(Date{45292.5}), VarType::BStr, kOk, Variant(u"2024-01-01 12:00:00")},
        Conversion{"date before the epoch", Variant(Date{-1.25}), VarType::BStr, kOk,
                   Variant(u"1899-12-29 06:00:00")},
        // Dates exist from the year 100 to 9999; NaN, infinities and anything outside are refused,
        // from numbers and from text alike.
        Conversion{"first automation day", Variant(-657434.0), VarType::Date, kOk, Variant(Date{-657434})},
        Conversion{"last automation day", Variant(2958465.5), VarType::Date, kOk, Variant(Date{2958465.5})},
        Conversion{"before the year 100", Variant(-657435.0), VarType::Date, kOverflow, Variant()},
        Conversion{"after the year 9999", Variant(2958466.0), VarType::Date, kOverflow, Variant()},
        Conversion{"NaN is no date", Variant(std::nan("")), VarType::Date, kOverflow, Variant()},
        Conversion{"infinity is no date", Variant(HUGE_VAL), VarType::Date, kOverflow, Variant()},
        Conversion{"text far out is no date", Variant(u"1e300"), VarType::Date, kOverflow, Variant()},
        Conversion{"a stored NaN date has no text", Variant(Date{std::nan("")}), VarType::BStr, kOverflow,
                   Variant()},
        Conversion{"a stored huge date has no text", Variant(Date{1e300}), VarType::BStr, kOverflow,
                   Variant()},
        Conversion{"empty is zero", Variant(), VarType::I4, kOk, Variant(int32_t{0})},
        Conversion{"empty is empty text", Variant(), VarType::BStr, kOk, Variant(u"")},
        Conversion{"null has no number", Variant::Null(), VarType::I4, kTypeMismatch, Variant()},
        Conversion{"object has no text", Variant(ObjectRef()), VarType::BStr, kTypeMismatch, Variant()},
        Conversion{"declared Variant copies", Variant::Null(), VarType::Variant, kOk, Variant::Null()},
        // 64-bit integers take no floating step to or from text, the other integers and currency.
        Conversion{"I8 text keeps every digit", Variant(int64_t{9007199254740993}), VarType::BStr, kOk,
                   Variant(u"9007199254740993")},
        Conversion{"digits read as I8 exactly", Variant(u" 9007199254740993 "), VarType::I8, kOk,
                   Variant(int64_t{9007199254740993})},
        Conversion{"lowest I8 from text", Variant(u"-9223372036854775808"), VarType::I8, kOk,
                   Variant(INT64_MIN)},
        Conversion{"digits past I8", Variant(u"9223372036854775808"), VarType::I8, kOverflow, Variant()},
        Conversion{"decimal text to I8 rounds to even", Variant(u"2.5"), VarType::I8, kOk,
                   Variant(int64_t{2})},
        Conversion{"R8 at 2^63 is past I8", Variant(9223372036854775808.0), VarType::I8, kOverflow,
                   Variant()},
        Conversion{"R8 at -2^63 is the lowest I8", Variant(-9223372036854775808.0), VarType::I8, kOk,
                   Variant(INT64_MIN)},
        Conversion{"currency to I8 rounds to even", Variant(Currency{35000}), VarType::I8, kOk,
                   Variant(int64_t{4})},
        Conversion{"lowest currency to I8", Variant(Currency{INT64_MIN}), VarType::I8, kOk,
                   Variant(int64_t{-922337203685478})},
        Conversion{"I4 to I8", Variant(int32_t{-7}), VarType::I8, kOk, Variant(int64_t{-7})},
        Conversion{"I8 to I4 within range", Variant(int64_t{-2147483648}), VarType::I4, kOk,
                   Variant(INT32_MIN)},
        Conversion{"I8 past I4", Variant(int64_t{3000000000}), VarType::I4, kOverflow, Variant()},
        Conversion{"I8 past I2", Variant(int64_t{32768}), VarType::I2, kOverflow, Variant()},
        Conversion{"I8 to currency exactly", Variant(int64_t{900719925474099}), VarType::Currency, kOk,
                   Variant(Currency{9007199254740990000})},
        Conversion{"I8 past currency", Variant(int64_t{922337203685478}), VarType::Currency, kOverflow,
                   Variant()},
        Conversion{"I8 to R8", Variant(int64_t{1} << 53), VarType::R8, kOk, Variant(9007199254740992.0)},
        Conversion{"I8 to bool", Variant(int64_t{1} << 40), VarType::Bool, kOk, Variant(true)},
        // A byte array is no text and no number.
        Conversion{"bytes have no text", Variant(std::vector<uint8_t>{0x41}), VarType::BStr, kTypeMismatch,
                   Variant()},
        Conversion{"bytes have no number", Variant(std::vector<uint8_t>{1}), VarType::I4, kTypeMismatch,
                   Variant()},
        Conversion{"empty bytes are not Empty", Variant(std::vector<uint8_t>{}), VarType::Empty,
                   kTypeMismatch, Variant()},
        Conversion{"text is no bytes", Variant(u"A"), VarType::Bytes, kTypeMismatch, Variant()},
        Conversion{"bytes stay bytes", Variant(std::vector<uint8_t>{0, 255}), VarType::Variant, kOk,
                   Variant(std::vector<uint8_t>{0, 255})}));

// `ref` holds the address of `target`, so `target` must stay alive while `ref` is used. type() and
// I4() report the target's value, and Deref gives a writable reference, so assigning text replaces
// `target` even though it held an I4.
TEST(VariantTest, ByReferenceReadsAndWritesTheTarget) {
  Variant target(int32_t{5});
  Variant ref = Variant::Ref(&target);
  EXPECT_TRUE(ref.IsByRef());
  EXPECT_EQ(ref.type(), VarType::I4);
  EXPECT_EQ(ref.I4(), 5);
  ref.Deref() = Variant(u"changed");
  EXPECT_EQ(target.BStr(), u"changed");
}

// Each pair is {lower bound, element count}: {1,2} spans 1..2 and {-1,3} spans -1..1. Elements are
// stored with the first index varying fastest, so the flat index is (i0-1) + 2*(i1+1). That puts
// (2,-1) at 1 and (1,0) at 2.
TEST(VariantTest, TwoDimensionalArrayKeepsBoundsAndFirstIndexFastest) {
  SafeArray array({{1, 2}, {-1, 3}});
  EXPECT_EQ(array.dimensions(), 2u);
  EXPECT_EQ(array.LowerBound(0), 1);
  EXPECT_EQ(array.UpperBound(0), 2);
  EXPECT_EQ(array.LowerBound(1), -1);
  EXPECT_EQ(array.UpperBound(1), 1);
  array.At({2, -1}) = int32_t{21};
  array.At({1, 0}) = int32_t{10};
  EXPECT_EQ(array.elements()[1].I4(), 21);  // (2,-1) is the second element
  EXPECT_EQ(array.elements()[2].I4(), 10);  // (1,0) starts the second column
  // 3 is past dimension 0's upper bound, 2 is past dimension 1's, and a single index for a
  // two-dimensional array is refused. All three throw out_of_range.
  EXPECT_THROW(array.At({3, 0}), std::out_of_range);
  EXPECT_THROW(array.At({1, 2}), std::out_of_range);
  EXPECT_THROW(array.At({1}), std::out_of_range);
}

// {{0,2}} is one dimension of two elements starting at 0, and new elements start Empty. Writing
// through b's MutableArray leaves a's element Empty, so copying the Variant copied the array
// rather than sharing it.
TEST(VariantTest, CopiesOfAnArrayDoNotShareChanges) {
  Variant a(SafeArray({{0, 2}}));
  Variant b = a;
  b.MutableArray().At({0}) = int32_t{1};
  EXPECT_EQ(a.Array().At({0}).type(), VarType::Empty);
  EXPECT_EQ(b.Array().At({0}).I4(), 1);
}

// Equality needs the same type and the same bytes. A shorter array is unequal, and an empty byte
// array is not equal to empty text.
TEST(VariantTest, ByteArraysCompareByTheirBytes) {
  const Variant a(std::vector<uint8_t>{0x00, 0xFF, 0x10});
  const Variant copy = a;
  EXPECT_EQ(a.type(), VarType::Bytes);
  EXPECT_EQ(copy.Bytes(), (std::vector<uint8_t>{0x00, 0xFF, 0x10}));
  EXPECT_TRUE(a == Variant(std::vector<uint8_t>{0x00, 0xFF, 0x10}));
  EXPECT_FALSE(a == Variant(std::vector<uint8_t>{0x00, 0xFF}));
  EXPECT_FALSE(Variant(std::vector<uint8_t>{}) == Variant(u""));
  EXPECT_FALSE(Variant(int64_t{5}) == Variant(int32_t{5}));
}

// Missing is an Error-typed Variant that IsMissing singles out. Another error value such as kFail
// is not taken as an omitted argument.
TEST(VariantTest, MissingIsAnErrorValueRecognisedAsOmitted) {
  EXPECT_TRUE(Variant::Missing().IsMissing());
  EXPECT_EQ(Variant::Missing().type(), VarType::Error);
  EXPECT_FALSE(Variant::Error(kFail).IsMissing());
}

// Billing programs hand numbers over as text with a decimal point, whatever the desktop's locale says.
TEST(VariantTest, DecimalTextReadsTheSameUnderACommaLocale) {
  // CommaLocale is expected to make the comma the decimal separator. If it could not be set up,
  // the test stops here rather than passing without that locale in force.
  tvxtest::CommaLocale comma;
  ASSERT_TRUE(comma.active()) << "localedef and the locale sources (package locales) are needed";
  Variant out;
  ASSERT_EQ(Variant(u"1.5").ChangeType(VarType::R8, out), kOk);
  EXPECT_EQ(out.R8(), 1.5);
  // Text is read with the point only, so "1,5" is refused with kTypeMismatch rather than read as
  // 1.5 or 15.
  EXPECT_EQ(Variant(u"1,5").ChangeType(VarType::R8, out), kTypeMismatch);
}

}  // namespace
}  // namespace automation
