/*
 * Checks CDurSql, which builds statement text with ? placeholders and a matching parameter list
 * from a table definition and a CDurRow. It also checks the helpers that run such statements
 * against a SQLite database. The first tests compare generated CREATE, SELECT, DELETE, COUNT and
 * INSERT text against fixed strings. The fixture tests initialize the global settings, route the
 * global logger to a recording sink and open a database in a temporary home, then create, insert,
 * select and delete rows. The last test checks the bounds of CDurRow column access.
 */
#include "core/store/DurSql.h"

#include <gtest/gtest.h>

#include "tests/support/fakes/RecordingLogSink.h"

#include <memory>
#include <mutex>
#include <regex>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/records/DurTables.h"
#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "core/store/TableStatements.h"
#include "tests/support/fixtures/TempHome.h"

namespace {

using namespace core;

// Expected byte for byte, including the blank after the opening parenthesis and the spacing before
// the closing one.
const char* const kCreatePrsc =
    "CREATE TABLE DUR_PRSC ( PRSC_KEY VARCHAR2(6) NOT NULL,PRSC_CPMD_CL_TP_CD VARCHAR2(1) NOT NULL,"
    "PAT_JUMIN_NO VARCHAR2(13) NOT NULL,PAT_NM VARCHAR2(20),PAT_TELNO VARCHAR2(20),PAT_INSUP_TP_CD "
    "VARCHAR2(2),"
    "PAT_PW_YN VARCHAR2(1),PAT_SERIAL VARCHAR2(3),PRSC_DD VARCHAR2(8),PRSC_HMS VARCHAR2(6),"
    "PRSC_ADM_SYM VARCHAR2(8) NOT NULL,PRSC_GRANT_NO VARCHAR2(13) NOT NULL,PRSC_ADM_NM VARCHAR2(50),"
    "PRSC_ADM_TELNO VARCHAR2(20),PRSC_ADM_FAX_NO VARCHAR2(20),PRSC_LCS_CL_TP_CD VARCHAR2(2),"
    "PRSC_DR_LCS_NO VARCHAR2(6),PRSC_MEDP_NM VARCHAR2(20),PRSC_SPC_SYM VARCHAR2(4),PRSC_DGSBJT_CD "
    "VARCHAR2(2),"
    "PRSC_MSICK_CD VARCHAR2(6),PRSC_CPMD_CL_CD VARCHAR2(2),PRSC_CPMD_REF_ITM VARCHAR2(200),"
    "PRSC_IJCTM_PRSC_DESC VARCHAR2(200),PRSC_USE_DDCNT VARCHAR2(2),PRSC_USG VARCHAR2(40),"
    "PRSC_MDS_CNT VARCHAR2(2),CPMD_DD VARCHAR2(8),CPMD_HMS VARCHAR2(6),CPMD_ADM_SYM VARCHAR2(8),"
    "CPMD_ADM_NM VARCHAR2(50),CPMD_ADM_TELNO VARCHAR2(20),CPMD_PHMC_LCS_NO VARCHAR2(6),"
    "CPMD_PHMC_NM VARCHAR2(20),CPMD_ETC_TXT VARCHAR2(40),CPMD_MDS_CNT VARCHAR2(2),COMPO_MOD_VER VARCHAR2(10),"
    "STD_DB_VER VARCHAR2(10),DMD_SW_ENTP_CD VARCHAR2(38),SND_MEU_TP_CD VARCHAR2(1),"
    "RE_SND_IN_EXM_CD VARCHAR2(1),REQ_EXM_STEP_TP_CD VARCHAR2(1),REQ_EXM_TP_CD VARCHAR2(1),"
    "CRE_YMD_HMS DATE,Primary Key(PAT_JUMIN_NO, PRSC_GRANT_NO, PAT_SERIAL) );";

const char* const kCreateMedi =
    "CREATE TABLE DUR_MEDI ( PRSC_KEY VARCHAR(6) NOT NULL,MDS_TP_SNO VARCHAR(3) NOT NULL,"
    "INSU_DMD_CD VARCHAR2(1),DIV_TY_CD VARCHAR2(2),MDS_CD VARCHAR2(9),MDS_NM VARCHAR2(400),CMPT_CD "
    "VARCHAR2(9),"
    "CMPT_NM VARCHAR2(200),FQ1_MDQTY VARCHAR2(8),DD1_MDC_FQ VARCHAR2(8),TOT_MDC_DD VARCHAR2(6),"
    "IHSP_OHSP_CD VARCHAR2(1),PRSC_USG VARCHAR2(200),Primary Key(PRSC_KEY, MDS_TP_SNO) );";

const char* const kCreateResult =
    "CREATE TABLE DUR_RESULT ( PRSC_KEY VARCHAR2(6) NOT NULL,RESULT_NO VARCHAR2(3) NOT NULL,"
    "MDS_SNO_TP VARCHAR2(3) NOT NULL,MDS_CD VARCHAR2(9),MDS_NM VARCHAR2(400),CMPT_CD VARCHAR2(9),"
    "CMPT_NM VARCHAR2(200),FQ1_MDQTY VARCHAR2(8),DD1_MDC_FQ VARCHAR2(8),TOT_MDC_DD VARCHAR2(6),"
    "EXM_KND_CD VARCHAR2(2),EXM_TY VARCHAR2(1),EXM_RST_GRD VARCHAR2(1),EXM_RST_TXT VARCHAR2(200),"
    "SEFT_INFM VARCHAR2(2000),RS_CD VARCHAR2(1),RS_TXT VARCHAR2(200),DP_PCPMD_TP_CD VARCHAR2(1),"
    "DP_PRSC_DD VARCHAR2(8),DP_PRSC_HMS VARCHAR2(6),DP_PRSC_ADM_SYM VARCHAR2(8),DP_PRSC_GRANT_NO "
    "VARCHAR2(13),"
    "DP_PRSC_ADM_NM VARCHAR2(50),DP_PRSC_ADM_TELNO VARCHAR2(20),DP_PRSC_ADM_FAX_NO VARCHAR2(20),"
    "DP_PRSC_DR_NM VARCHAR2(20),DP_PRSC_LCS_NO VARCHAR2(6),DP_CPMD_DD VARCHAR2(8),DP_CPMD_HMS VARCHAR2(6),"
    "DP_CPMD_ADM_SYM VARCHAR2(8),DP_CPMD_ADM_NM VARCHAR2(50),DP_CPMD_ADM_TELNO VARCHAR2(20),"
    "DP_CPMD_PHMC_NM VARCHAR2(20),DP_CPMD_PHMC_LCS_NO VARCHAR2(6),PRSC_MGMT_NO VARCHAR2(8),"
    "DP_MDS_SNO_TP_CD VARCHAR2(3),DP_MDS_CD VARCHAR2(9),DP_MDS_NM VARCHAR2(400),DP_CMPT_CD VARCHAR2(9),"
    "DP_CMPT_NM VARCHAR2(200),DP_FQ1_MDQTY VARCHAR2(8),DP_DD1_MDC_FQ VARCHAR2(8),DP_TOT_MDC_DD VARCHAR2(6),"
    "Primary Key(PRSC_KEY, RESULT_NO) );";

const char* const kCreateExpMds =
    "CREATE TABLE DUR_EXP_MDS ( MDS_CD VARCHAR2(9) NOT NULL,CRE_DD VARCHAR2(8),Primary Key(MDS_CD) );";

// Builds the EXP_MDS definition fresh through InitExpMdsTableDef rather than using a global
// instance.
CDurTableDef ExpMds() {
  CDurTableDef def;
  InitExpMdsTableDef(def);
  return def;
}

TEST(DurSqlText, CreateTextsAreVerbatim) {
  const CDurTableDef expMds = ExpMds();
  const std::vector<std::pair<const CDurTableDef*, const char*>> cases = {{&g_tblDurPrsc, kCreatePrsc},
                                                                          {&g_tblDurMedi, kCreateMedi},
                                                                          {&g_tblDurResult, kCreateResult},
                                                                          {&expMds, kCreateExpMds}};
  for (const auto& [def, text] : cases) {
    CDurSql sql;
    sql.BuildCreate(*def);
    EXPECT_EQ(sql.Text(), text);
    // CREATE text carries its values inline, so no parameters are bound.
    EXPECT_TRUE(sql.Params().empty());
  }
}

TEST(DurSqlText, SelectCountAndDeleteKeepTheirShapeWithPlaceholders) {
  const CDurTableDef expMds = ExpMds();
  CDurRow medi(g_tblDurMedi);
  medi[medi::PRSC_KEY] = "000003";
  CDurRow exp(expMds);

  CDurSql sql;
  // Each where column becomes "COL = ?" joined by AND, and its value is taken from the row in that
  // order. The select list leaves out PRSC_KEY, the where column. A statement without DESC ends in
  // " ;".
  sql.BuildSelect(g_tblDurMedi.selectColumns, g_tblDurMedi, &g_tblDurMedi.whereColumns, nullptr, false, medi);
  EXPECT_EQ(
      sql.Text(),
      "SELECT MDS_TP_SNO, INSU_DMD_CD, DIV_TY_CD, MDS_CD, MDS_NM, CMPT_CD, CMPT_NM, FQ1_MDQTY, DD1_MDC_FQ, "
      "TOT_MDC_DD, IHSP_OHSP_CD, PRSC_USG FROM DUR_MEDI WHERE PRSC_KEY = ? ;");
  EXPECT_EQ(sql.Params(), SqlParams{"000003"});

  sql.BuildSelect(expMds.selectColumns, expMds, nullptr, nullptr, false, exp);
  EXPECT_EQ(sql.Text(), "SELECT MDS_CD FROM DUR_EXP_MDS ;");

  CDurRow prsc(g_tblDurPrsc);
  prsc[prsc::PAT_JUMIN_NO] = "J";
  prsc[prsc::PRSC_GRANT_NO] = "G";
  prsc[prsc::PAT_SERIAL] = "S";
  const std::vector<int> where = {prsc::PAT_JUMIN_NO, prsc::PRSC_GRANT_NO};
  const std::vector<std::string> order = {"PAT_SERIAL"};
  // Passing true appends DESC after the order columns, and the semicolon then follows directly.
  sql.BuildSelect({prsc::PRSC_KEY, prsc::PAT_SERIAL}, g_tblDurPrsc, &where, &order, true, prsc);
  EXPECT_EQ(sql.Text(),
            "SELECT PRSC_KEY, PAT_SERIAL FROM DUR_PRSC WHERE PAT_JUMIN_NO = ? AND PRSC_GRANT_NO = ? "
            "ORDER BY PAT_SERIAL DESC;");
  EXPECT_EQ(sql.Params(), (SqlParams{"J", "G"}));
  sql.BuildSelect({prsc::PRSC_KEY}, g_tblDurPrsc, nullptr, &g_tblDurPrsc.orderColumns, false, prsc);
  EXPECT_EQ(sql.Text(), "SELECT PRSC_KEY FROM DUR_PRSC ORDER BY CRE_YMD_HMS ;");

  // DELETE uses all three key columns, so the params are J, G, S in where order.
  sql.BuildDelete(g_tblDurPrsc, &g_tblDurPrsc.whereColumns, prsc);
  EXPECT_EQ(sql.Text(),
            "DELETE FROM DUR_PRSC WHERE PAT_JUMIN_NO = ? AND PRSC_GRANT_NO = ? AND PAT_SERIAL = ? ;");
  EXPECT_EQ(sql.Params(), (SqlParams{"J", "G", "S"}));

  // Unlike SELECT and DELETE, COUNT ends without a blank before the semicolon.
  sql.BuildCount(g_tblDurPrsc);
  EXPECT_EQ(sql.Text(), "SELECT COUNT(0) AS CNT FROM DUR_PRSC;");
}

TEST(DurSqlText, InsertPutsTheFailureIntoCpmdAdmNm) {
  CDurRow row(g_tblDurPrsc);
  for (int i = 0; i < prsc::kColumnCount; ++i)
    row[i] = "v" + std::to_string(i);
  CDurSql sql;
  // With a failure pair, the CPMD_ADM_NM parameter becomes "\x02\x02" followed by both strings,
  // replacing the row value. The SQL appends the current local time as 14 digits to it. The extra
  // datetime value fills CRE_YMD_HMS and is not a parameter, so the params number kColumnCount.
  sql.BuildInsert(g_tblDurPrsc, row, {"11002", "20261212090000"});
  std::string expected = "INSERT INTO DUR_PRSC VALUES (";
  for (int i = 0; i < prsc::kColumnCount; ++i) {
    if (i > 0)
      expected += ",";
    expected += i == prsc::CPMD_ADM_NM ? "? || strftime('%Y%m%d%H%M%S',datetime('now','localtime'))" : "?";
  }
  expected += ",datetime('now','localtime'));";
  EXPECT_EQ(sql.Text(), expected);
  ASSERT_EQ(sql.Params().size(), static_cast<size_t>(prsc::kColumnCount));
  EXPECT_EQ(sql.Params()[prsc::CPMD_ADM_NM],
            "\x02\x02"
            "1100220261212090000");
  EXPECT_EQ(sql.Params()[prsc::CPMD_ETC_TXT], "v34");

  CDurRow medi(g_tblDurMedi);
  // An empty failure pair gives plain placeholders only, one per column, with no datetime.
  sql.BuildInsert(g_tblDurMedi, medi, {});
  EXPECT_EQ(sql.Text(), "INSERT INTO DUR_MEDI VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?);");
}

using tvxtest::RecordingSink;

class DurTableDefTest : public ::testing::Test {
 protected:
  // Touches the globals g_cfgDur and g_durLogger, so TearDown detaches the sink again for later
  // tests.
  void SetUp() override {
    ASSERT_TRUE(g_cfgDur.Initialize());
    g_durLogger.SetSink(m_sink);
    ASSERT_TRUE(m_db.Open(m_home.file("tarvenix.db")));
  }
  void TearDown() override { g_durLogger.SetSink(nullptr); }

  tvxtest::TempHome m_home;
  std::shared_ptr<RecordingSink> m_sink = std::make_shared<RecordingSink>();
  CDurDb m_db;
};

TEST_F(DurTableDefTest, CreateTableIfMissingCreatesOnce) {
  EXPECT_TRUE(CreateTableIfMissing(m_db, g_tblDurPrsc));
  // sqlite_master stores the CREATE text without its trailing semicolon, hence the compare drops
  // the last character.
  EXPECT_EQ(m_db.getTable("SELECT sql FROM sqlite_master WHERE name='DUR_PRSC'").getStringField(0),
            std::string(kCreatePrsc).substr(0, std::string(kCreatePrsc).size() - 1));
  m_db.execDML(
      "INSERT INTO DUR_PRSC (PRSC_KEY, PRSC_CPMD_CL_TP_CD, PAT_JUMIN_NO, PRSC_ADM_SYM, PRSC_GRANT_NO) "
      "VALUES ('1','M','J','A','G')");
  // A second call succeeds without recreating the table, so the inserted row survives.
  EXPECT_TRUE(CreateTableIfMissing(m_db, g_tblDurPrsc));
  EXPECT_EQ(m_db.execScalar("SELECT COUNT(*) FROM DUR_PRSC"), 1);
}

TEST_F(DurTableDefTest, InsertedValuesRoundTripByteExact) {
  CDurRow row(g_tblDurMedi);
  row[medi::PRSC_KEY] = "000001";
  row[medi::MDS_TP_SNO] = "1";
  row[medi::MDS_NM] = "\xc5\xb8\xc0\xcc\xb7\xb9\xb3\xeb '500'";  // CP949 text with quotes
  row[medi::PRSC_USG] = "1\xc0\xcf 3\xc8\xb8 \"\xbd\xc4\xc8\xc4\"";
  row[medi::CMPT_NM] = "it's";
  ASSERT_TRUE(InsertRow(m_db, g_tblDurMedi, row));

  CppSQLite3Query& query = m_db.MediQuery();
  CDurRow where(g_tblDurMedi);
  where[medi::PRSC_KEY] = "000001";
  // Values are bound, so quotes and CP949 bytes come back unchanged.
  ASSERT_TRUE(SelectRows(m_db, g_tblDurMedi, query, true, where));
  ASSERT_FALSE(query.eof());
  CDurRow back(g_tblDurMedi);
  // The select list leaves out PRSC_KEY, so it is set here before comparing every column.
  back[medi::PRSC_KEY] = "000001";
  ReadSelectedRow(g_tblDurMedi, query, back);
  for (int i = 0; i < medi::kColumnCount; ++i)
    EXPECT_EQ(back[i], row[i]) << i;
  query.nextRow();
  EXPECT_TRUE(query.eof());
}

TEST_F(DurTableDefTest, PrscInsertStampsTimesAndFailure) {
  CDurRow row(g_tblDurPrsc);
  row[prsc::PRSC_KEY] = "000001";
  row[prsc::PAT_JUMIN_NO] = "J";
  row[prsc::PRSC_GRANT_NO] = "G";
  row[prsc::CPMD_ADM_NM] = "dispensing institution";
  ASSERT_TRUE(InsertRow(m_db, g_tblDurPrsc, row, {"11002", "20261212090000"}));
  CppSQLite3Table t = m_db.getTable("SELECT CPMD_ADM_NM, CRE_YMD_HMS FROM DUR_PRSC");
  // The bound failure text is followed by 14 digits from strftime, and CRE_YMD_HMS holds datetime
  // text.
  EXPECT_TRUE(std::regex_match(t.getStringField(0), std::regex("\x02\x02"
                                                               "1100220261212090000[0-9]{14}")))
      << t.getStringField(0);
  EXPECT_TRUE(std::regex_match(t.getStringField(1),
                               std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")));

  // The same primary key again is refused by the table, logged once.
  EXPECT_FALSE(InsertRow(m_db, g_tblDurPrsc, row, {}));
  ASSERT_EQ(m_sink->entries.size(), 1u);
  EXPECT_EQ(m_sink->entries[0].level, LOG_ERROR);
  EXPECT_NE(m_sink->entries[0].message.find("SQLITE_CONSTRAINT"), std::string::npos);
}

TEST_F(DurTableDefTest, SelectOfAMissingTableRunsNothing) {
  const CDurTableDef expMds = ExpMds();
  CppSQLite3Query& query = m_db.ExpMdsQuery();
  // Selecting from a missing table fails without preparing a statement. The first InsertRow still
  // succeeds, so the table exists afterwards.
  EXPECT_FALSE(SelectRows(m_db, expMds, query, false, CDurRow(expMds)));
  EXPECT_FALSE(query.hasStatement());

  CDurRow row(expMds);
  for (const char* code : {"A1", "B2"}) {
    row[expmds::MDS_CD] = code;
    ASSERT_TRUE(InsertRow(m_db, expMds, row));
  }
  ASSERT_TRUE(SelectRows(m_db, expMds, query, false, row));
  int rows = 0;
  for (; !query.eof(); query.nextRow())
    ++rows;
  EXPECT_EQ(rows, 2);
}

TEST_F(DurTableDefTest, DeleteMatchesItsWhereValuesOnly) {
  CDurRow row(g_tblDurPrsc);
  ASSERT_TRUE(InsertRow(m_db, g_tblDurPrsc, row));  // all three key columns empty
  row[prsc::PAT_JUMIN_NO] = "x' OR '1'='1";
  row[prsc::PRSC_GRANT_NO] = "G";
  ASSERT_TRUE(InsertRow(m_db, g_tblDurPrsc, row));
  // An all-empty row matches only the row whose three key values are empty. The quoted text is
  // compared as a bound value and does not widen the match.
  ASSERT_TRUE(DeleteRows(m_db, g_tblDurPrsc, CDurRow(g_tblDurPrsc)));
  CppSQLite3Table t = m_db.getTable("SELECT PAT_JUMIN_NO FROM DUR_PRSC");
  ASSERT_EQ(t.numRows(), 1);
  EXPECT_EQ(t.getStringField(0), "x' OR '1'='1");
  ASSERT_TRUE(DeleteRows(m_db, g_tblDurPrsc, row));
  EXPECT_EQ(m_db.execScalar("SELECT COUNT(*) FROM DUR_PRSC"), 0);
}

TEST(DurRow, RefusesColumnsOfOtherTables) {
  CDurRow row(g_tblDurMedi);
  // Indexes outside 0 to kColumnCount-1 and names of other tables' columns throw
  // std::out_of_range. Value returns a reference the caller can write through.
  EXPECT_THROW(row[medi::kColumnCount], std::out_of_range);
  EXPECT_THROW(row[-1], std::out_of_range);
  EXPECT_THROW(row.Value("PAT_JUMIN_NO"), std::out_of_range);
  row.Value("MDS_CD") = "X";
  EXPECT_EQ(row[medi::MDS_CD], "X");
}

}  // namespace
