// The row records of the result windows, the window's copy of a finding and the sync snapshot reads.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "check/records/CheckResult.h"
#include "core/records/MedicineRecords.h"
#include "net/updates/DbThread.h"
#include "results/rules/ResultRows.h"
#include "results/worker/SyncSnapshot.h"

using namespace results;

namespace {

// A finding with every field set is copied by construction and by assignment. Both copies must
// carry every field over except RESULT_NO and m_nReasonCodeR. The constructed copy starts with an
// empty result number, the assigned one keeps its own "12", and both end with m_nReasonCodeR at 0.
TEST(ResultRows, ACopyKeepsEveryFieldButTheResultNumberAndTheCodeRFlag) {
  check::C점검결과 source("3");
  source.PRSC_KEY = "key";
  source.RESULT_NO = "7";
  source.dosage.MDS_CD = "641900010";
  source.dosage.TOT_MDC_DD = "3";
  source.check.EXM_RST_GRD = "B";
  source.check.RS_CD = "T";
  // The reason text is compared with the source's own bytes rather than with a literal, so no text
  // conversion may touch it during the copy.
  source.check.RS_TXT = "\xc8\xab";  // CP949 bytes stay as they are
  source.counterpart.DP_CPMD_PHMC_LCS_NO = "12345";
  source.DP_MDS_SNO_TP_CD = "2";
  source.dpDosage.CMPT_CD = "111";
  source.PRSC_MGMT_NO = "M1";
  source.m_strLocalInfo3 = "I";  // the exclusion marker
  source.m_nLocalInfo2 = 5;
  source.m_strLocalInfo4 = "x";
  source.m_nReasonCodeR = 1;

  // Checking MDS_SNO_TP against "3" shows that the value given to the source's constructor travels
  // with the copy too.
  const auto expectCopied = [&source](const check::C점검결과& copy) {
    EXPECT_EQ(copy.PRSC_KEY, "key");
    EXPECT_EQ(copy.MDS_SNO_TP, "3");
    EXPECT_EQ(copy.dosage.MDS_CD, "641900010");
    EXPECT_EQ(copy.dosage.TOT_MDC_DD, "3");
    EXPECT_EQ(copy.check.RS_CD, "T");
    EXPECT_EQ(copy.check.RS_TXT, source.check.RS_TXT);
    EXPECT_EQ(copy.counterpart.DP_CPMD_PHMC_LCS_NO, "12345");
    EXPECT_EQ(copy.DP_MDS_SNO_TP_CD, "2");
    EXPECT_EQ(copy.dpDosage.CMPT_CD, "111");
    EXPECT_EQ(copy.PRSC_MGMT_NO, "M1");
    EXPECT_EQ(copy.m_strLocalInfo3, "I");
    EXPECT_EQ(copy.m_nLocalInfo2, 5);
    EXPECT_EQ(copy.m_strLocalInfo4, "x");
    // The flag is expected at 0 even though the source holds 1 and, in the assignment case, the
    // target held 1 before.
    EXPECT_EQ(copy.m_nReasonCodeR, 0);
  };

  const check::C점검결과 fresh(source);
  expectCopied(fresh);
  EXPECT_TRUE(fresh.RESULT_NO.empty());

  check::C점검결과 target;
  target.RESULT_NO = "12";
  target.m_nReasonCodeR = 1;
  target = source;
  expectCopied(target);
  EXPECT_EQ(target.RESULT_NO, "12");
  // The check block must be the copy's own object and not shared with the source, so a change made
  // in the window's copy cannot reach the caller's finding.
  EXPECT_NE(&target.check, &source.check);
}

TEST(ResultRows, ADosageBlockIsAssignedWhole) {
  core::MediDosage a, b;
  a.MDS_CD = "1";
  a.MDS_NM = "2";
  a.CMPT_CD = "3";
  a.CMPT_NM = "4";
  a.FQ1_MDQTY = "5";
  a.DD1_MDC_FQ = "6";
  a.TOT_MDC_DD = "7";
  // Assignment must hand back the target itself, so it can be chained. All seven strings are then
  // compared at once, in declaration order.
  core::MediDosage& assigned = (b = a);
  EXPECT_EQ(&assigned, &b);
  const std::array<std::string, 7> got = {b.MDS_CD,    b.MDS_NM,     b.CMPT_CD,   b.CMPT_NM,
                                          b.FQ1_MDQTY, b.DD1_MDC_FQ, b.TOT_MDC_DD};
  EXPECT_EQ(got, (std::array<std::string, 7>{"1", "2", "3", "4", "5", "6", "7"}));
}

TEST(ResultRows, GradeIndexAndTheFreshRow) {
  struct Case {
    const char* grade;
    int index;
  } cases[] = {{"A", 0}, {"B", 1}, {"C", 2}, {"D", 3}, {"E", 0}, {"", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(GradeIndex(c.grade), c.index) << c.grade;

  struct Marker {
    const char* marker;
    int offered;
  } markers[] = {{"I", 1}, {"J", 1}, {"K", 0}, {"", 0}};
  for (const auto& m : markers) {
    check::C점검결과 result;
    result.check.EXM_RST_GRD = "D";
    result.m_strLocalInfo3 = m.marker;
    // A fresh row keeps the index and the pointer it is given and takes its grade index from the
    // finding, so grade D gives 3. Both editing flags start off and the last code starts as a
    // blank.
    const ResultRow row = MakeResultRow(4, &result);
    EXPECT_EQ(row.exclusionOffered, m.offered) << m.marker;
    EXPECT_EQ(row.gradeIndex, 3);
    EXPECT_EQ(row.rowIndex, 4);
    EXPECT_EQ(row.result, &result);
    EXPECT_EQ(row.reasonTextEditable, 0);
    EXPECT_EQ(row.reasonCodeSelectable, 0);
    EXPECT_EQ(row.lastCode, u' ');
  }
  // A default detail record points at no finding and starts with the same blank last code as a
  // fresh row.
  const DetailRecord detail;
  EXPECT_EQ(detail.result, nullptr);
  EXPECT_EQ(detail.lastCode, u' ');
}

TEST(ResultRows, TheDetailCodeListShowsTypedItemsByTheirCodeAlone) {
  // Each item becomes its code, " :", its text and a newline. The text-entry item shows only its
  // code before the newline. An empty list gives empty text.
  EXPECT_EQ(CodeListText({{u"A", u"환자 상태"}, {u"R", u"입원"}, {kTextEntryItem, u""}}),
            u"A :환자 상태\nR :입원\nText입력\n");
  EXPECT_EQ(CodeListText({}), u"");
}

TEST(ResultRows, SyncSnapshotReadsTheProgramSlotAndResetsEveryOutcome) {
  // Slot 1 holds the program's versions. Slot 3 gets a status only to show that the reset reaches
  // every slot, not just the program's.
  net::g_syncResult.SetComponent(1, u"TARVENIX", u"030000");
  net::g_syncResult.SetComponentNewVersion(1, u"030105");
  net::g_syncResult.SetStatus(1, net::kSyncInstalled);
  net::g_syncResult.SetStatus(3, net::kSyncSameVersion);
  EXPECT_EQ(GetNewProgramVersion(), u"030105");
  EXPECT_EQ(GetCurrentProgramVersion(), u"030000");
  ResetSyncResults();
  // After the reset every slot's status is -1, and both version reads come back empty because they
  // follow slot 1.
  for (int i = 0; i < net::kComponentCount; ++i)
    EXPECT_EQ(net::g_syncResult.Get(i).status, -1) << i;
  EXPECT_EQ(GetNewProgramVersion(), u"");
  EXPECT_EQ(GetCurrentProgramVersion(), u"");

  // Start records the key and index with finished at 0. Finish sets only finished to 1 and keeps
  // the key and index as started.
  g_updateRequest.Start(u"TARVENIX", 1);
  EXPECT_EQ(g_updateRequest.Get().finished, 0);
  g_updateRequest.Finish();
  const UpdateRequestState state = g_updateRequest.Get();
  EXPECT_EQ(state.key, u"TARVENIX");
  EXPECT_EQ(state.index, 1);
  EXPECT_EQ(state.finished, 1);
}

}  // namespace
