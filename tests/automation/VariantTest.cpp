#include "automation/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "tests/support/CommaLocale.h"

namespace automation {
namespace {

struct Conversion {
  const char* what;
  Variant from;
  VarType to;
  HRESULT hr;
  Variant expected;
};

void PrintTo(const Conversion& c, std::ostream* os) {
  *os << c.what;
}

class VariantConversionTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(VariantConversionTest, ConvertsWithAutomationRules) {
  const Conversion& c = GetParam();
  Variant out;
  EXPECT_EQ(c.from.ChangeType(c.to, out), c.hr) << c.what;
  if (Succeeded(c.hr)) {
    EXPECT_TRUE(out == c.expected) << c.what;
  }
}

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
        Conversion{"declared Variant copies", Variant::Null(), VarType::Variant, kOk, Variant::Null()}));

TEST(VariantTest, ByReferenceReadsAndWritesTheTarget) {
  Variant target(int32_t{5});
  Variant ref = Variant::Ref(&target);
  EXPECT_TRUE(ref.IsByRef());
  EXPECT_EQ(ref.type(), VarType::I4);
  EXPECT_EQ(ref.I4(), 5);
  ref.Deref() = Variant(u"changed");
  EXPECT_EQ(target.BStr(), u"changed");
}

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
  EXPECT_THROW(array.At({3, 0}), std::out_of_range);
  EXPECT_THROW(array.At({1, 2}), std::out_of_range);
  EXPECT_THROW(array.At({1}), std::out_of_range);
}

TEST(VariantTest, CopiesOfAnArrayDoNotShareChanges) {
  Variant a(SafeArray({{0, 2}}));
  Variant b = a;
  b.MutableArray().At({0}) = int32_t{1};
  EXPECT_EQ(a.Array().At({0}).type(), VarType::Empty);
  EXPECT_EQ(b.Array().At({0}).I4(), 1);
}

TEST(VariantTest, MissingIsAnErrorValueRecognisedAsOmitted) {
  EXPECT_TRUE(Variant::Missing().IsMissing());
  EXPECT_EQ(Variant::Missing().type(), VarType::Error);
  EXPECT_FALSE(Variant::Error(kFail).IsMissing());
}

// Billing programs hand numbers over as text with a decimal point, whatever the desktop's locale says.
TEST(VariantTest, DecimalTextReadsTheSameUnderACommaLocale) {
  tvxtest::CommaLocale comma;
  ASSERT_TRUE(comma.active()) << "localedef and the locale sources (package locales) are needed";
  Variant out;
  ASSERT_EQ(Variant(u"1.5").ChangeType(VarType::R8, out), kOk);
  EXPECT_EQ(out.R8(), 1.5);
  EXPECT_EQ(Variant(u"1,5").ChangeType(VarType::R8, out), kTypeMismatch);
}

}  // namespace
}  // namespace automation
