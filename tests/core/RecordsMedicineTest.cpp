/*
 * These tests cover the record classes that turn a prescribed medicine and its check results into
 * rows of text fields, and read such rows back. CMediUnit::FromMedicine formats a C처방약품 into
 * fixed-width text fields, and ToRow writes them as twelve fields. MediDosage, C점검정보 and C상대처방정보
 * each write a fixed number of fields (7, 7 and 17) with ToRow. Each FromRow reads from a given
 * offset and returns the offset just past its own fields, so reads can be chained along one row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/records/FindingRecords.h"
#include "core/records/MedicineRecords.h"

using namespace core;

namespace {

// Row builds a CStringArrayA holding the given fields in order.
CStringArrayA Row(const std::vector<std::string>& fields) {
  CStringArrayA row;
  for (const auto& f : fields)
    row.Add(f);
  return row;
}

TEST(MedicineRecords, MedicineLineFormatsNumbersAndKeepsTheTwelveFieldOrder) {
  C처방약품 medicine;
  medicine.PrscType = 1;
  medicine.medcCD = u"641100130";
  medicine.medcNM = u"타이레놀정";
  medicine.GnlNMCD = u"101301ATB";
  medicine.gnlNM = u"acetaminophen";
  medicine.ddMqtyFreq = 1.5f;
  medicine.ddExecFreq = 3.0f;
  medicine.mdcnExecFreq = 7;
  medicine.insudmdtype = u"A";
  medicine.ioHsp = u"1";
  medicine.prscUsg = u"식후";

  CMediUnit unit;
  unit.FromMedicine(medicine);
  unit.MDS_TP_SNO = "1";
  unit.PRSC_KEY = "000001";  // stored only
  CStringArrayA row;
  unit.ToRow(row);
  const std::vector<std::string> expected = {"1",
                                             "A",
                                             "01",
                                             "641100130",
                                             "\xC5\xB8\xC0\xCC\xB7\xB9\xB3\xEE\xC1\xA4",
                                             "101301ATB",
                                             "acetaminophen",
                                             "1.5000",
                                             "3.000",
                                             "7",
                                             "1",
                                             "\xBD\xC4\xC8\xC4"};
  EXPECT_EQ(row.Values(), expected);
}

// PrscType is padded to two digits, so 3 becomes "03", while 100 and -1 pass through unchanged.
// The dose is rounded to four decimals, so 12.34567 becomes "12.3457". Days stay plain integers,
// negatives included.
TEST(MedicineRecords, NumbersUseFixedWidthsWhateverTheValue) {
  struct Case {
    int prscType;
    float dose, perDay;
    int days;
    const char *div, *fq1, *dd1, *tot;
  } cases[] = {
      {3, 0.1f, 0.5f, 0, "03", "0.1000", "0.500", "0"},
      {100, 12.34567f, 1.0f, 120, "100", "12.3457", "1.000", "120"},
      {-1, 0.0f, 0.0f, -2, "-1", "0.0000", "0.000", "-2"},
  };
  for (const auto& c : cases) {
    C처방약품 medicine;
    medicine.PrscType = c.prscType;
    medicine.ddMqtyFreq = c.dose;
    medicine.ddExecFreq = c.perDay;
    medicine.mdcnExecFreq = c.days;
    CMediUnit unit;
    unit.FromMedicine(medicine);
    EXPECT_EQ(unit.DIV_TY_CD, c.div);
    EXPECT_EQ(unit.dosage.FQ1_MDQTY, c.fq1);
    EXPECT_EQ(unit.dosage.DD1_MDC_FQ, c.dd1);
    EXPECT_EQ(unit.dosage.TOT_MDC_DD, c.tot);
  }
}

// FromMedicine trims white space at both ends of codes and names, the ideographic space, \v and \f
// included. It also writes the trimmed values back into the medicine, which is why the medicine's
// own fields change. prscUsg keeps its spaces on both sides.
TEST(MedicineRecords, CodesAreTrimmedInThePrescriptionWhileUsageGoesAsEntered) {
  C처방약품 medicine;
  medicine.medcCD = u" 641100130 ";
  medicine.medcNM = u"\t정 ";
  medicine.GnlNMCD = u" 101301ATB";
  medicine.gnlNM = u"\u3000name\v\f ";  // ideographic space and the other C white space too
  medicine.insudmdtype = u" B ";
  medicine.ioHsp = u"2";
  medicine.prscUsg = u"  1일 3회 ";

  CMediUnit unit;
  unit.FromMedicine(medicine);
  EXPECT_EQ(unit.dosage.MDS_CD, "641100130");
  EXPECT_EQ(unit.dosage.MDS_NM, "\xC1\xA4");
  EXPECT_EQ(unit.dosage.CMPT_CD, "101301ATB");
  EXPECT_EQ(unit.dosage.CMPT_NM, "name");
  EXPECT_EQ(unit.INSU_DMD_CD, "B");
  EXPECT_EQ(unit.PRSC_USG, "  1\xC0\xCF 3\xC8\xB8 ");
  EXPECT_EQ(unit.IHSP_OHSP_CD, "2");

  EXPECT_EQ(medicine.medcCD, u"641100130");
  EXPECT_EQ(medicine.medcNM, u"정");
  EXPECT_EQ(medicine.GnlNMCD, u"101301ATB");
  EXPECT_EQ(medicine.gnlNM, u"name");
  EXPECT_EQ(medicine.insudmdtype, u"B");
  EXPECT_EQ(medicine.prscUsg, u"  1일 3회 ");
}

// When a code is empty but a text is present, the record sends "T" and keeps "T" as its code. With
// neither, the code stays empty.
TEST(MedicineRecords, ReasonCodeTRules) {
  struct Case {
    const char *code, *text, *sent;
  } cases[] = {
      {"", "x", "T"},  // a typed reason without a code goes out as "T"
      {"", "", ""},    // no reason at all
      {"M1", "x", "M1"},
      {"M2", "", "M2"},
  };
  for (const auto& c : cases) {
    C점검정보 check;
    check.RS_CD = c.code;
    check.RS_TXT = c.text;
    CStringArrayA row;
    check.ToRow(row);
    ASSERT_EQ(row.GetSize(), 7);
    EXPECT_EQ(row.GetAt(5), c.sent);
    EXPECT_EQ(check.RS_CD, c.sent) << "the record keeps what it sent";
  }

  C점검정보 read;
  // Reading from offset 1 returns 8, that is 1 plus seven fields.
  EXPECT_EQ(read.FromRow(Row({"x", "01", "L", "C", "msg", "notice", "T", "why"}), 1), 8);
  EXPECT_EQ(read.EXM_KND_CD, "01");
  EXPECT_EQ(read.RS_CD, "") << "a \"T\" from a reply reads back as no code";
  EXPECT_EQ(read.RS_TXT, "why");
  read.FromRow(Row({"01", "L", "C", "msg", "notice", "M3", "why"}), 0);
  EXPECT_EQ(read.RS_CD, "M3");
}

// Whatever the other sixteen fields hold, a first field of "C" is kept as "P", and every other
// value is kept as it is, an empty one included.
TEST(MedicineRecords, CounterpartKindCIsReadAsP) {
  for (const auto& [wire, kept] :
       std::vector<std::pair<std::string, std::string>>{{"C", "P"}, {"M", "M"}, {"P", "P"}, {"", ""}}) {
    std::vector<std::string> fields(17, "f");
    fields[0] = wire;
    C상대처방정보 counterpart;
    EXPECT_EQ(counterpart.FromRow(Row(fields), 0), 17);
    EXPECT_EQ(counterpart.DP_PCPMD_TP_CD, kept);
  }
}

TEST(MedicineRecords, FindingPartsReadBackWhatTheyWroteAtAnyOffset) {
  MediDosage dosage{"641100130", "name", "101301ATB", "ingredient", "1.0000", "3.000", "5"};
  C점검정보 check;
  check.EXM_KND_CD = "05";
  check.EXM_TY = "L";
  check.EXM_RST_GRD = "B";
  check.EXM_RST_TXT = "text";
  check.SEFT_INFM = "notice";
  check.RS_CD = "M4";
  check.RS_TXT = "reason";
  C상대처방정보 counterpart;
  counterpart.DP_PCPMD_TP_CD = "P";
  counterpart.DP_PRSC_GRANT_NO = "2024010100001";
  counterpart.DP_CPMD_PHMC_LCS_NO = "123456";

  CStringArrayA row;
  row.Add("serial");
  dosage.ToRow(row);
  check.ToRow(row);
  counterpart.ToRow(row);
  ASSERT_EQ(row.GetSize(), 1 + 7 + 7 + 17);

  MediDosage dosage2;
  C점검정보 check2;
  C상대처방정보 counterpart2;
  int index = dosage2.FromRow(row, 1);
  index = check2.FromRow(row, index);
  // The offsets chain as 1, then 8, then 15, then 32, and writing the read-back parts again gives
  // the same row.
  EXPECT_EQ(counterpart2.FromRow(row, index), 32);

  CStringArrayA again;
  again.Add("serial");
  dosage2.ToRow(again);
  check2.ToRow(again);
  counterpart2.ToRow(again);
  EXPECT_EQ(again.Values(), row.Values());
}

// Fields past the end of the row are read as empty and overwrite earlier values, so "old" becomes
// "". The returned offset still moves past the full field count, even for an empty row: 40 becomes
// 47.
TEST(MedicineRecords, ShortRowsReadMissingFieldsAsEmpty) {
  MediDosage dosage{"a", "b", "c", "d", "e", "f", "g"};
  EXPECT_EQ(dosage.FromRow(Row({"x", "MDS", "NM"}), 1), 8);
  EXPECT_EQ(dosage.MDS_CD, "MDS");
  EXPECT_EQ(dosage.MDS_NM, "NM");
  EXPECT_EQ(dosage.CMPT_CD, "");
  EXPECT_EQ(dosage.TOT_MDC_DD, "");

  C상대처방정보 counterpart;
  counterpart.DP_CPMD_PHMC_LCS_NO = "old";
  EXPECT_EQ(counterpart.FromRow(Row({"C"}), 0), 17);
  EXPECT_EQ(counterpart.DP_PCPMD_TP_CD, "P");
  EXPECT_EQ(counterpart.DP_CPMD_PHMC_LCS_NO, "");

  C점검정보 check;
  EXPECT_EQ(check.FromRow(CStringArrayA(), 40), 47);
  EXPECT_EQ(check.EXM_KND_CD, "");
}

}  // namespace
