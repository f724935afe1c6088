/*
 * Stores check records in the DUR tables of a database file in a temporary home and reads them
 * back. Each record part writes itself into a CDurRow with StoreToTable and reads itself with
 * LoadFromTable, and rows travel through InsertRow, SelectRows and ReadSelectedRow. Results are
 * compared through the parts' wire rows, plus the stored-only key fields. The resident number is
 * scrambled by StoreToTable and restored on load only while the installation key file is present.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/records/CheckRequestHeader.h"
#include "core/records/DurTables.h"
#include "core/records/FindingRecords.h"
#include "core/records/MedicineRecords.h"
#include "core/records/ResidentScramble.h"
#include "core/store/DurDb.h"
#include "core/store/TableStatements.h"
#include "tests/support/fixtures/TempHome.h"

using namespace core;

namespace {

// Values with quotes, CP949 Hangul bytes and a byte that is not valid text must come back unchanged.
const std::string kHangul = "\xC8\xAB\xB1\xE6\xB5\xBF";  // CP949 bytes, not UTF-8
// Holds both quote characters, a semicolon and "--", so the round trips show these pass into the
// database and back as plain data.
const std::string kQuoted = "O'Neil \"x\" ; --";
const std::string kJumin = "8001011234567";

// The header row leaves out PRSC_KEY and PAT_SERIAL, so they are put in front to be compared too.
std::vector<std::string> AllFields(const C점검일반& header) {
  CStringArrayA row;
  row.Add(header.PRSC_KEY);
  row.Add(header.patient.PAT_SERIAL);
  header.ToRow(row);
  return row.Values();
}

// Every field gets its own value, so a column swapped on the way into or out of the table shows in
// the comparison.
C점검일반 SampleHeader() {
  C점검일반 h;
  h.PRSC_CPMD_CL_TP_CD = "P";
  h.PRSC_KEY = "000042";
  h.patient = {};
  h.patient.PAT_JUMIN_NO = kJumin;
  h.patient.PAT_NM = kHangul;
  h.patient.PAT_TELNO = "Y";
  h.patient.PAT_INSUP_TP_CD = "4";
  h.patient.PAT_PW_YN = "N";
  h.patient.PAT_SERIAL = "001";
  auto& p = h.prescription;
  p.PRSC_DD = "20240105";
  p.PRSC_HMS = "101500";
  p.PRSC_ADM_SYM = "12345678";
  p.PRSC_ADM_NM = kQuoted;
  p.PRSC_ADM_TELNO = "02-123";
  p.PRSC_ADM_FAX_NO = "02-124";
  p.PRSC_LCS_CL_TP_CD = "AA";
  p.PRSC_DR_LCS_NO = "54321";
  p.PRSC_MEDP_NM = kHangul;
  p.PRSC_GRANT_NO = "2024010500001";
  p.PRSC_SPC_SYM = "V1";
  p.PRSC_DGSBJT_CD = "01";
  p.PRSC_MSICK_CD = "J00";
  p.PRSC_CPMD_CL_CD = "1";
  p.PRSC_CPMD_REF_ITM = "ref";
  p.PRSC_IJCTM_PRSC_DESC = "inj";
  p.PRSC_USE_DDCNT = "3";
  p.PRSC_USG = "use";
  p.PRSC_MDS_CNT = "2";
  auto& d = h.dispensing;
  d.CPMD_DD = "20240106";
  d.CPMD_HMS = "090000";
  d.CPMD_ADM_SYM = "87654321";
  d.CPMD_ADM_NM = "pharmacy";
  d.CPMD_ADM_TELNO = "031-1";
  d.CPMD_PHMC_LCS_NO = "11111";
  d.CPMD_PHMC_NM = "kim";
  d.CPMD_ETC_TXT = "etc";
  d.CPMD_MDS_CNT = "2";
  auto& m = h.management;
  m.COMPO_MOD_VER = "20240105";
  m.STD_DB_VER = "R1";
  m.DMD_SW_ENTP_CD = "VENDOR1";
  m.SND_MEU_TP_CD = "C";
  m.RE_SND_IN_EXM_CD = "N";
  m.REQ_EXM_STEP_TP_CD = "2";
  m.REQ_EXM_TP_CD = "D";
  return h;
}

class StoredRecords : public ::testing::Test {
 protected:
  // The database file lies under the temporary home, which also receives the resident key file
  // that StoreToTable creates.
  void SetUp() override { ASSERT_TRUE(m_db.Open(m_home.file("tarvenix.db"))); }
  void TearDown() override { m_db.Close(); }

  tvxtest::TempHome m_home;
  CDurDb m_db;
};

TEST_F(StoredRecords, HeaderRoundTripsWithTheResidentNumberScrambledAtRest) {
  const C점검일반 header = SampleHeader();
  CDurRow row(g_tblDurPrsc);
  ASSERT_TRUE(header.StoreToTable(row));
  // Scrambling keeps the length: 13 characters in, 13 out.
  EXPECT_NE(row[prsc::PAT_JUMIN_NO], kJumin);
  EXPECT_EQ(row[prsc::PAT_JUMIN_NO].size(), kJumin.size());
  // The failure code and time are passed to the insert, which records them as an unsent mark
  // checked after loading.
  ASSERT_TRUE(InsertRow(m_db, g_tblDurPrsc, row, UnsentFailure{"12001", "20240105101501"}));

  // Nothing in the file holds the clear number.
  auto raw = m_db.execQuery("SELECT COUNT(*) FROM DUR_PRSC WHERE PAT_JUMIN_NO = ?", {kJumin});
  EXPECT_EQ(raw.getIntField(0), 0);
  raw.finalize();

  CDurRow where(g_tblDurPrsc);
  where[prsc::PAT_JUMIN_NO] = row[prsc::PAT_JUMIN_NO];
  where[prsc::PRSC_GRANT_NO] = header.prescription.PRSC_GRANT_NO;
  where[prsc::PAT_SERIAL] = header.patient.PAT_SERIAL;
  ASSERT_TRUE(SelectRows(m_db, g_tblDurPrsc, m_db.PrscQuery(), true, where));
  ASSERT_FALSE(m_db.PrscQuery().eof());
  CDurRow back(g_tblDurPrsc);
  ReadSelectedRow(g_tblDurPrsc, m_db.PrscQuery(), back);

  C점검일반 loaded;
  ASSERT_TRUE(loaded.LoadFromTable(back));
  // The insert writes the failure mark in place of the dispensing institution's name.
  EXPECT_EQ(loaded.dispensing.CPMD_ADM_NM.substr(0, 21),
            std::string("\x02\x02") + "12001" + "20240105101501");
  // The mark is two bytes, the five-character code and the fourteen-character time, 2 + 5 + 14 =
  // 21; putting the original name back leaves every other field to the comparison.
  loaded.dispensing.CPMD_ADM_NM = header.dispensing.CPMD_ADM_NM;
  EXPECT_EQ(AllFields(loaded), AllFields(header));
}

TEST_F(StoredRecords, LoadWithoutTheInstallationKeyGivesNoResidentNumber) {
  CDurRow row(g_tblDurPrsc);
  ASSERT_TRUE(SampleHeader().StoreToTable(row));
  // With the key file gone only the scrambled number remains, and it cannot be turned back.
  ASSERT_EQ(std::remove(CResidentScramble::KeyPath().c_str()), 0);

  C점검일반 loaded;
  // The load reports failure yet still fills the other fields, and the resident number is left
  // empty instead of scrambled.
  EXPECT_FALSE(loaded.LoadFromTable(row));
  EXPECT_EQ(loaded.patient.PAT_JUMIN_NO, "");
  EXPECT_EQ(loaded.prescription.PRSC_GRANT_NO, "2024010500001");
}

TEST_F(StoredRecords, MedicineLineRoundTripsThroughDurMedi) {
  CMediUnit unit;
  unit.PRSC_KEY = "000003";
  unit.MDS_TP_SNO = "2";
  unit.INSU_DMD_CD = "A";
  unit.DIV_TY_CD = "03";
  unit.IHSP_OHSP_CD = "1";
  unit.PRSC_USG = kQuoted;
  unit.dosage = {"641100130", kHangul, "101301ATB", "ingredient", "1.5000", "3.000", "7"};
  CDurRow row(g_tblDurMedi);
  unit.StoreToTable(row);
  ASSERT_TRUE(InsertRow(m_db, g_tblDurMedi, row));

  CDurRow back(g_tblDurMedi);
  // The same row serves as the selection by PRSC_KEY and as the target of the read.
  back[medi::PRSC_KEY] = "000003";
  ASSERT_TRUE(SelectRows(m_db, g_tblDurMedi, m_db.MediQuery(), true, back));
  ASSERT_FALSE(m_db.MediQuery().eof());
  ReadSelectedRow(g_tblDurMedi, m_db.MediQuery(), back);
  CMediUnit loaded;
  loaded.LoadFromTable(back);

  CStringArrayA expected, actual;
  unit.ToRow(expected);
  loaded.ToRow(actual);
  EXPECT_EQ(actual.Values(), expected.Values());
  EXPECT_EQ(loaded.PRSC_KEY, "000003");
}

TEST_F(StoredRecords, FindingPartsRoundTripThroughDurResultKeepingAReasonCodeT) {
  MediDosage a{"A1", kHangul, "C1", "cn", "1.0000", "2.000", "3"};
  MediDosage b{"B1", "bn", "C2", kQuoted, "0.5000", "1.000", "10"};
  C점검정보 check;
  check.EXM_KND_CD = "01";
  check.EXM_TY = "L";
  check.EXM_RST_GRD = "C";
  check.EXM_RST_TXT = kHangul;
  check.SEFT_INFM = kQuoted;
  check.RS_TXT = "typed";
  CStringArrayA sent;
  check.ToRow(sent);  // gives the reason the code "T"
  C상대처방정보 counterpart;
  counterpart.DP_PCPMD_TP_CD = "P";
  counterpart.DP_PRSC_ADM_NM = kQuoted;
  counterpart.DP_CPMD_PHMC_LCS_NO = "99999";

  CDurRow row(g_tblDurResult);
  row[result::PRSC_KEY] = "000001";
  row[result::RESULT_NO] = "1";
  row[result::MDS_SNO_TP] = "1";
  // a fills the medicine columns and b the counterpart's DP columns of the same result row.
  a.StoreToTable(row);
  b.StoreToTableDp(row);
  check.StoreToTable(row);
  counterpart.StoreToTable(row);
  EXPECT_EQ(row[result::DP_MDS_CD], "B1");
  ASSERT_TRUE(InsertRow(m_db, g_tblDurResult, row));

  CDurRow back(g_tblDurResult);
  back[result::PRSC_KEY] = "000001";
  ASSERT_TRUE(SelectRows(m_db, g_tblDurResult, m_db.ResultQuery(), true, back));
  ASSERT_FALSE(m_db.ResultQuery().eof());
  ReadSelectedRow(g_tblDurResult, m_db.ResultQuery(), back);

  MediDosage a2, b2;
  C점검정보 check2;
  C상대처방정보 counterpart2;
  a2.LoadFromTable(back);
  b2.LoadFromTableDp(back);
  // The stored reason code "T" comes back as it was.
  check2.LoadFromTable(back);
  counterpart2.LoadFromTable(back);
  EXPECT_EQ(check2.RS_CD, "T") << "a stored \"T\" is not a reply: it stays";

  CStringArrayA expected, actual;
  // check.ToRow already ran before storing, so RS_CD is "T" on both sides of this comparison.
  a.ToRow(expected);
  b.ToRow(expected);
  check.ToRow(expected);
  counterpart.ToRow(expected);
  a2.ToRow(actual);
  b2.ToRow(actual);
  check2.ToRow(actual);
  counterpart2.ToRow(actual);
  EXPECT_EQ(actual.Values(), expected.Values());
}

}  // namespace
