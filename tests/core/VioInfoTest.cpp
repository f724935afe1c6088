/*
 * Checks CVioInfo's starting values, the values it derives from its fields, and its return of
 * narrow CP949 texts as UTF-16, then the starting state of the injection and allergy records. Each
 * test builds a fresh object, sets only the fields it reads back, and shares nothing with the
 * others.
 */
#include "core/records/VioInfo.h"

#include <gtest/gtest.h>

#include "platform/text/Text.h"

using namespace core;

namespace {

TEST(VioInfo, FreshFindingHoldsTheDefaultsTheResultSetReports) {
  CVioInfo v;
  EXPECT_EQ(v.m_nPrscTypeA, 1);
  EXPECT_EQ(v.m_nPrscTypeB, 1);
  EXPECT_EQ(v.m_nLevel, 0);
  EXPECT_EQ(v.m_nIndex, 0);
  EXPECT_EQ(v.m_dMaxDoseQuantity, 0.0);
  EXPECT_FALSE(v.m_bSelect);
  EXPECT_FALSE(v.HasReason());
  EXPECT_TRUE(v.m_strMessage.empty());
  EXPECT_TRUE(v.m_strMedcNMA.empty());
  EXPECT_TRUE(v.PregnantContradGradeW().empty());
  EXPECT_EQ(v.MedicineSerialNo(), 0);
  // Every counterpart slot, indexes 0 to kCounterpartCount minus one, starts as empty text.
  for (int i = 0; i < CVioInfo::kCounterpartCount; ++i)
    EXPECT_TRUE(v.CounterpartW(static_cast<CVioInfo::Counterpart>(i)).empty());
}

TEST(VioInfo, TotalDoseOfBIsDosePerAdministrationTimesAdministrations) {
  CVioInfo v;
  v.m_fDDMqtyFreqB = 0.5f;
  v.m_fDDExecFreqB = 3.0f;
  // The total is the product of the two B fields: 0.5 times 3.0 gives 1.5, and zero
  // administrations give zero.
  EXPECT_FLOAT_EQ(v.DDTotalMqtyB(), 1.5f);
  v.m_fDDExecFreqB = 0.0f;
  EXPECT_FLOAT_EQ(v.DDTotalMqtyB(), 0.0f);
}

TEST(VioInfo, MedicineSerialReadsAsANumberFromItsLeadingDigits) {
  struct Case {
    const char* serial;
    int number;
  } cases[] = {{"", 0}, {"7", 7}, {"012", 12}, {"3x", 3}, {"x3", 0}};
  // Only the leading digits count: "012" gives 12 and "3x" gives 3, while "x3" and the empty
  // string give 0.
  for (const auto& c : cases) {
    CVioInfo v;
    v.m_strMdsSnoTp = c.serial;
    EXPECT_EQ(v.MedicineSerialNo(), c.number) << c.serial;
  }
}

TEST(VioInfo, NarrowCounterpartTextsComeBackAsWideHangul) {
  CVioInfo v;
  const std::u16string name = u"홍길동 약국";
  // The slot holds narrow CP949 bytes, and CounterpartW turns them back into the same UTF-16 text.
  v.m_counterpart[CVioInfo::kDpMakeName] = plat::Utf16ToCp949(name);
  ASSERT_NE(v.m_counterpart[CVioInfo::kDpMakeName].size(), name.size());  // really double-byte on the wire
  v.m_counterpart[CVioInfo::kDpPrscYYMMDD] = "20261212";
  v.m_strPregnantContradGrade = plat::Utf16ToCp949(u"금기");

  EXPECT_EQ(v.CounterpartW(CVioInfo::kDpMakeName), name);
  EXPECT_EQ(v.CounterpartW(CVioInfo::kDpPrscYYMMDD), u"20261212");
  EXPECT_TRUE(v.CounterpartW(CVioInfo::kDpMakeLic).empty());
  EXPECT_EQ(v.PregnantContradGradeW(), u"금기");
  // An index equal to kCounterpartCount is one past the last slot and still comes back as empty
  // text.
  EXPECT_TRUE(v.CounterpartW(CVioInfo::kCounterpartCount).empty());
}

TEST(VioInfo, HistoryAndAllergyRecordsStartEmptyButTheEditRight) {
  CInjectInfo inject;
  EXPECT_TRUE(inject.m_str1.empty());
  EXPECT_TRUE(inject.m_strDispenseDate.empty());
  EXPECT_TRUE(inject.m_strExtra2.empty());

  CAllergySeftInfo allergy;
  // The allergy record's authorization flag starts as "N", not empty like its texts.
  EXPECT_EQ(allergy.m_strAuthYn, u"N");
  EXPECT_TRUE(allergy.m_strContent.empty());
  EXPECT_TRUE(allergy.m_strToDate.empty());
}

}  // namespace
