/*
 * Tests the result-set automation object through which findings are read. Findings built in a
 * C점검결과모음 are loaded by ToResultSet, walked with RewindResult and NextResult, and read through
 * named properties. Reasons are attached with AddReport and taken off with RemoveReport or
 * ClearReport; a select finding moves between the level counters as they change, and the tests
 * check that four of those counters still add up to Totalcnt after each step. Code-less doubtful
 * texts go to a fake confirmation prompt whose answer decides the outcome. FromResultSet reads the
 * findings back with their reasons, and the dispatch ids and type-library names are pinned last.
 */
#include "check/objects/ResultSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/hosts/ReasonPrompt.h"
#include "check/objects/ResultSetFindings.h"
#include "check/records/CheckResults.h"
#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "net/errors/ErrorCodeTable.h"
#include "platform/text/Text.h"
#include "tests/check/CheckTestSupport.h"

using namespace check;
using automation::ObjectRef;
using automation::Variant;
using tvxtest::Call;
using tvxtest::Put;

namespace {

// The confirmation box: answers as told and keeps what it was shown.
class FakePrompt : public ReasonPrompt {
 public:
  // Records each text shown and returns the preset answer, so a test sets the decision and can
  // also check the wording it was asked with.
  int Ask(const std::u16string& text) override {
    shown.push_back(text);
    return answer;
  }
  // A value of 0 plays a box closed without a choice; in the doubtful-text cases it ends with the
  // reason attached as T.
  int answer = 0;
  std::vector<std::u16string> shown;
};

// Builds one finding from its serial: serial "3" gives drug code A00000003 and name 약품3. Grade,
// type and kind come from the arguments, and the texts are stored as CP949, as the check records
// hold them.
std::unique_ptr<C점검결과> Finding(const std::string& serial, const std::string& grade,
                                   const std::string& type = "S", const std::string& kind = "03") {
  auto f = std::make_unique<C점검결과>(serial);
  f->dosage.MDS_CD = "A0000000" + serial;
  f->dosage.MDS_NM = plat::Utf16ToCp949(u"약품" + plat::Utf8ToUtf16(serial));
  f->check.EXM_KND_CD = kind;
  f->check.EXM_TY = type;
  f->check.EXM_RST_GRD = grade;
  f->check.EXM_RST_TXT = plat::Utf16ToCp949(u"점검 결과 " + plat::Utf8ToUtf16(serial));
  f->counterpart.DP_CPMD_PHMC_NM = plat::Utf16ToCp949(u"행복약국");
  // Twice a day at 0.5 each; finding 2 later reads DDTotalMqtyB as 1.0, the product of these two
  // values.
  f->dpDosage.DD1_MDC_FQ = "2.000";
  f->dpDosage.FQ1_MDQTY = "0.5000";
  return f;
}

class ResultSetTest : public tvxtest::CheckObjectTest {
 protected:
  // The reference database has to exist before the object is made, and the fake prompt is
  // installed before any AddReport can question a text.
  void SetUp() override {
    CheckObjectTest::SetUp();
    MakeReferenceDb();
    SetReasonPrompt(&m_prompt);
    m_object = automation::MakeObject<CResultSet>();
  }
  // Uninstalls the prompt so that no later test reaches this fixture's prompt after it is
  // destroyed.
  void TearDown() override { SetReasonPrompt(nullptr); }

  // The reference list of meaningless reason texts, with one entry.
  static void MakeReferenceDb() {
    // Creates TBDUD230 in the configured reference database with one meaningless text, 그냥 of kind
    // NS; the doubtful-text test expects it to be questioned.
    core::CppSQLite3DB db;
    db.open(core::g_cfgDur->m_strRefDbPathUtf8);
    db.execDML("CREATE TABLE TBDUD230(EXM_KND_CD VARCHAR2(2), CND_CD VARCHAR2(1), OFFR_MSG VARCHAR2(200))");
    db.execDML("INSERT INTO TBDUD230 VALUES('NS', '1', '그냥')");
  }

  // SetUp always makes a CResultSet, so this cast holds in every test.
  CResultSet& rs() { return static_cast<CResultSet&>(*m_object); }

  // Results 1 (level A), 2 (level B) and 3 (level D), as a check hands them over.
  void FillABD() {
    // Finding 1 gets grade A, finding 2 grade B and finding 3 grade D; the tests treat 1 as the
    // information finding, 2 as the warning one and 3 as the select one.
    C점검결과모음 findings;
    findings.list.AddTail(Finding("1", "A"));
    findings.list.AddTail(Finding("2", "B"));
    findings.list.AddTail(Finding("3", "D"));
    ASSERT_EQ(ToResultSet(findings, rs()), 0);
  }
  // Passes the finding's index, the reason code and the reason text, and returns AddReport's
  // answer: 0 or an error code.
  int Report(int index, std::u16string code, std::u16string text) {
    return Call(*m_object, u"AddReport", {int32_t{index}, code, text}).I4();
  }
  // Reads an integer member by name; counters, Index and MedicineSerialNo all go through it.
  int Counter(const char16_t* name) { return Call(*m_object, name).I4(); }
  // Reads a property of the finding with this index (walking the results as a claim program does).
  Variant Of(int index, const char16_t* name) {
    // Because it rewinds first, Of always ends with the cursor just past the finding it found, or
    // past the end when none matches, whatever it was before.
    Call(*m_object, u"RewindResult");
    while (Call(*m_object, u"NextResult").Bool()) {
      if (Call(*m_object, u"Index").I4() == index)
        return Call(*m_object, name);
    }
    // The walk ended without this index; the empty Variant returned then makes the caller's
    // comparison fail as well.
    ADD_FAILURE() << "no finding " << index;
    return {};
  }
  // Warningcnt is not part of the sum. When a select finding gets a reason it moves from Selectcnt
  // into Checkcnt, and when it loses one it moves into Informationcnt, so the sum stays equal to
  // Totalcnt.
  void ExpectCountersAddUp() {
    EXPECT_EQ(
        Counter(u"Informationcnt") + Counter(u"Checkcnt") + Counter(u"Forbiddencnt") + Counter(u"Selectcnt"),
        Counter(u"Totalcnt"));
  }

  FakePrompt m_prompt;
  ObjectRef m_object;
};

// On a fresh object, the current-finding properties read the no-finding text or zero. ExeDate is
// writable and keeps its spaces, and a counter refuses a write with kException carrying
// kSetNotSupported.
TEST_F(ResultSetTest, ANewObjectReadsItsDefaults) {
  EXPECT_EQ(Counter(u"Totalcnt"), 0);
  EXPECT_FALSE(Call(*m_object, u"NextResult").Bool());
  EXPECT_EQ(Call(*m_object, u"Message").BStr(), u"현재 점검항목이 NULL 입니다.");
  EXPECT_EQ(Call(*m_object, u"AgeLimit").BStr(), u"현재 점검항목이 NULL 입니다.");
  EXPECT_EQ(Call(*m_object, u"ReasonCD").BStr(), u"");
  EXPECT_EQ(Call(*m_object, u"Reason").BStr(), u"");
  EXPECT_EQ(Call(*m_object, u"DDMqtyFreqA").R4(), 0.0f);
  EXPECT_EQ(Call(*m_object, u"MaxDoseQuantity").R8(), 0.0);
  EXPECT_EQ(Call(*m_object, u"PrscTypeA").I4(), 0);
  // Both pregnancy level properties start at 16020, not 0.
  EXPECT_EQ(Counter(u"PregnantLevelChangeWarning"), 16020);
  EXPECT_EQ(Counter(u"PregnantLevelChangeInformation"), 16020);
  EXPECT_EQ(Counter(u"ErrorCode"), 0);
  EXPECT_EQ(Call(*m_object, u"PrscMatchNo").BStr(), u"");

  EXPECT_EQ(Put(*m_object, u"ExeDate", Variant(u" 20240105 ")), automation::kOk);
  EXPECT_EQ(Call(*m_object, u"ExeDate").BStr(), u" 20240105 ");  // stored as given
  automation::ErrorInfo error;
  EXPECT_EQ(Put(*m_object, u"Totalcnt", Variant(int32_t{3}), &error), automation::kException);
  EXPECT_EQ(error.scode, automation::kSetNotSupported);
}

// Five findings with serials 1 to 5 and grades A, B, D, C and X leave each level counter at 1.
// Reportcnt is 1 because finding 1 arrives with a reason already attached.
TEST_F(ResultSetTest, FindingsAreNumberedCountedByLevelAndReadThroughTheirProperties) {
  rs().SetMedicnt(4);
  C점검결과모음 findings;
  for (const char* grade : {"A", "B", "D", "C", "X"})
    findings.list.AddTail(Finding(std::to_string(findings.list.GetCount() + 1), grade));
  findings.list.GetHead()->check.RS_CD = "A";  // a finding may arrive with its reason
  ToResultSet(findings, rs());
  EXPECT_EQ(Counter(u"Totalcnt"), 5);
  EXPECT_EQ(Counter(u"Resultcnt"), 5);
  EXPECT_EQ(Counter(u"Informationcnt"), 1);
  EXPECT_EQ(Counter(u"Checkcnt"), 1);
  EXPECT_EQ(Counter(u"Warningcnt"), 1);
  EXPECT_EQ(Counter(u"Forbiddencnt"), 1);
  EXPECT_EQ(Counter(u"Selectcnt"), 1);
  EXPECT_EQ(Counter(u"Reportcnt"), 1);
  EXPECT_EQ(Counter(u"Medicnt"), 0);  // a new filling starts from nothing

  Call(*m_object, u"RewindResult");
  for (int index = 1; index <= 5; ++index) {
    ASSERT_TRUE(Call(*m_object, u"NextResult").Bool());
    EXPECT_EQ(Counter(u"Index"), index);
    EXPECT_EQ(Counter(u"MedicineSerialNo"), index);
  }
  // Past the last finding, NextResult answers false and Index falls back to 0.
  EXPECT_FALSE(Call(*m_object, u"NextResult").Bool());
  EXPECT_EQ(Counter(u"Index"), 0);

  EXPECT_EQ(Of(1, u"ReasonCD").BStr(), u"A");
  // Finding 3 was made with grade D and reads Level 68 and Type 3. Its message, drug name and
  // pharmacy name come back as UTF-16 converted from the CP949 fields Finding set.
  EXPECT_EQ(Of(3, u"Level").I4(), 68);
  EXPECT_EQ(Of(3, u"Message").BStr(), u"점검 결과 3");
  EXPECT_EQ(Of(3, u"MedcNMA").BStr(), u"약품3");
  EXPECT_EQ(Of(3, u"Type").I4(), 3);
  EXPECT_EQ(Of(3, u"ExamTypeCD").BStr(), u"S");
  EXPECT_EQ(Of(3, u"DpMakeName").BStr(), u"행복약국");
  EXPECT_EQ(Of(3, u"dpmakeadminname").BStr(), u"");
  EXPECT_EQ(Of(2, u"DDTotalMqtyB").R4(), 1.0f);
  EXPECT_EQ(Of(2, u"PrscTypeB").I4(), 1);  // never filled: the finding's own default
  EXPECT_EQ(Of(2, u"AgeLimit").BStr(), u"");
  EXPECT_EQ(Of(2, u"ReasonCD").BStr(), u"");
}

// Each counterpart property has to read its own field: a mix-up between the prescriber name, the
// pharmacy name and the pharmacy licence would fail here.
TEST_F(ResultSetTest, CounterpartTextsAreReadInTheirOrder) {
  C점검결과모음 findings;
  auto f = Finding("1", "B");
  f->counterpart.DP_PRSC_DR_NM = plat::Utf16ToCp949(u"김의사");
  f->counterpart.DP_CPMD_PHMC_LCS_NO = "11111";
  findings.list.AddTail(std::move(f));
  ToResultSet(findings, rs());
  EXPECT_EQ(Of(1, u"DpPrscName").BStr(), u"김의사");
  EXPECT_EQ(Of(1, u"DpMakeName").BStr(), u"행복약국");
  EXPECT_EQ(Of(1, u"DpMakeLic").BStr(), u"11111");
}

// No refused case attaches anything, and each one leaves the last error text equal to the text of
// its own code; the counters FillABD produced stay as they were.
TEST_F(ResultSetTest, AddReportRefusesWhatItCannotAttach) {
  FillABD();
  const std::u16string fine = u"환자 상태를 확인하고 처방함";
  struct Case {
    const char* what;
    int index;
    std::u16string code, text;
    int result;
  } cases[] = {
      {"no code and no text", 2, u"", u"", 13048},
      {"code T and no text", 2, u" T ", u"  ", 13048},
      {"two-letter code", 2, u"AB", u"x", 13013},
      {"code that is not a letter or digit", 2, u"-", u"x", 13013},
      {"Hangul code", 2, u"가", u"x", 13013},
      {"information finding", 1, u"A", u"x", 16019},
      {"unknown index", 9, u"A", u"x", 16018},
      {"text of 201 bytes", 2, u"A", std::u16string(201, u'x'), 13014},
      {"Hangul text of 202 bytes", 2, u"A", std::u16string(101, u'가'), 13014},
  };
  // Lengths are counted in bytes: 201 'x' is too long, and so is 101 Hangul syllables at two bytes
  // each, 202 in all, while 200 'x' is accepted below.
  for (const auto& c : cases) {
    EXPECT_EQ(Report(c.index, c.code, c.text), c.result) << c.what;
    EXPECT_EQ(net::g_lastErrorMsg, net::GetErrorText(c.result)) << c.what;
    EXPECT_EQ(Counter(u"Reportcnt"), 0) << c.what;
  }
  EXPECT_EQ(Counter(u"Checkcnt"), 1);
  EXPECT_EQ(Counter(u"Selectcnt"), 1);

  // Accepted: a typed text without a code goes as "T" without asking; 200 bytes is the limit.
  EXPECT_EQ(Report(2, u"", u"  " + fine + u"  "), 0);
  // Reason reads back without the surrounding spaces.
  EXPECT_TRUE(m_prompt.shown.empty());
  EXPECT_EQ(Of(2, u"ReasonCD").BStr(), u"T");
  EXPECT_EQ(Of(2, u"Reason").BStr(), fine);
  // A second report on the same finding replaces the first: ReasonCD turns from T to A and
  // Reportcnt stays at 1.
  EXPECT_EQ(Report(2, u"A", std::u16string(200, u'x')), 0);
  EXPECT_EQ(Of(2, u"ReasonCD").BStr(), u"A");
  EXPECT_EQ(Counter(u"Reportcnt"), 1);
  EXPECT_EQ(Counter(u"Checkcnt"), 1);  // a warning finding moves no counter
  // A success resets the last error text to the text of code 0.
  EXPECT_EQ(net::g_lastErrorMsg, net::GetErrorText(0));
}

// Each case starts from ClearReport with an empty prompt log. A code-less doubtful text is
// questioned exactly once, and the answer picks the outcome: kEdit refuses with 13013, kSend
// attaches the text as U, and 0 attaches it as T.
TEST_F(ResultSetTest, DoubtfulTextsAreQuestionedAndTheAnswerDecides) {
  FillABD();
  struct Case {
    const char* what;
    std::u16string text;
    int answer;
    int result;
    const char16_t* code;  // the attached code, none when refused
    const char16_t* shown;
  } cases[] = {
      {"digits only, edit", u"1234", ReasonPrompt::kEdit, 13013, nullptr, u"'1234'를 입력하셨습니다."},
      {"digits only, send", u"1234", ReasonPrompt::kSend, 0, u"U", u"'1234'를 입력하셨습니다."},
      {"repeated letter, closed", u"aaaa", 0, 0, u"T", u"'aaaa'를 입력하셨습니다."},
      {"long text shown cut", u"ㅋㅋㅋㅋㅋㅋㅋㅋㅋㅋㅋㅋ", ReasonPrompt::kSend, 0, u"U",
       u"'ㅋㅋㅋㅋㅋㅋㅋㅋㅋㅋ...'를 입력하셨습니다."},
      {"listed as meaningless", u"그냥", ReasonPrompt::kSend, 0, u"U", u"'그냥'를 입력하셨습니다."},
  };
  for (const auto& c : cases) {
    Call(*m_object, u"ClearReport");
    m_prompt.shown.clear();
    m_prompt.answer = c.answer;
    // The twelve-character text is shown as its first ten characters followed by '...'.
    EXPECT_EQ(Report(2, u"", c.text), c.result) << c.what;
    ASSERT_EQ(m_prompt.shown.size(), 1u) << c.what;
    EXPECT_EQ(m_prompt.shown[0], c.shown) << c.what;
    EXPECT_EQ(Of(2, u"ReasonCD").BStr(), c.code ? c.code : u"") << c.what;
    EXPECT_EQ(Counter(u"Reportcnt"), c.code ? 1 : 0) << c.what;
  }

  // A code given by the user is never questioned.
  m_prompt.shown.clear();
  EXPECT_EQ(Report(2, u"A", u"1234"), 0);
  EXPECT_TRUE(m_prompt.shown.empty());
}

// Type-L findings of kind 01 and 00 refuse a chosen code with 13047, while kind 02 accepts one; a
// typed text without a code still goes onto kind 01, as T.
TEST_F(ResultSetTest, LocalPairAndAgeFindingsTakeOnlyTypedReasons) {
  C점검결과모음 findings;
  findings.list.AddTail(Finding("1", "B", "L", "01"));
  findings.list.AddTail(Finding("2", "B", "L", "00"));
  findings.list.AddTail(Finding("3", "B", "L", "02"));
  ToResultSet(findings, rs());
  EXPECT_EQ(Report(1, u"A", u"x"), 13047);
  EXPECT_EQ(Report(2, u"B", u"x"), 13047);
  EXPECT_EQ(Report(3, u"A", u"x"), 0);
  EXPECT_EQ(Report(1, u"", u"환자 상태 확인함"), 0);
  EXPECT_EQ(Of(1, u"ReasonCD").BStr(), u"T");
}

// A select finding: 'D' when added, 'B' with its reason, 'A' without it, and 'B' again with a new one,
// the four counters adding up to the number of findings all the way.
TEST_F(ResultSetTest, ASelectFindingMovesBetweenTheCountersOfItsLevels) {
  // Finding 3's Level follows its reason: 68 as added, 66 with a reason, 65 once the reason is
  // removed, and 66 again with a new one.
  FillABD();
  ExpectCountersAddUp();
  EXPECT_EQ(Report(3, u"A", u"x"), 0);
  EXPECT_EQ(Counter(u"Checkcnt"), 2);
  EXPECT_EQ(Counter(u"Selectcnt"), 0);
  EXPECT_EQ(Of(3, u"Level").I4(), 66);
  EXPECT_EQ(Counter(u"Reportcnt"), 1);
  ExpectCountersAddUp();

  // Replacing one reason with another on the same finding moves nothing: Checkcnt and Reportcnt
  // keep their values.
  EXPECT_EQ(Report(3, u"B", u"다른 사유"), 0);
  EXPECT_EQ(Counter(u"Checkcnt"), 2);
  EXPECT_EQ(Counter(u"Reportcnt"), 1);
  EXPECT_EQ(Of(3, u"Reason").BStr(), u"다른 사유");

  // With its reason removed, the finding goes to Informationcnt, not back to Selectcnt.
  EXPECT_EQ(Call(*m_object, u"RemoveReport", {int32_t{3}}).I4(), 0);
  EXPECT_EQ(Counter(u"Checkcnt"), 1);
  EXPECT_EQ(Counter(u"Informationcnt"), 2);
  EXPECT_EQ(Of(3, u"Level").I4(), 65);
  EXPECT_EQ(Counter(u"Reportcnt"), 0);
  EXPECT_EQ(Of(3, u"ReasonCD").BStr(), u"");
  ExpectCountersAddUp();

  EXPECT_EQ(Report(3, u"A", u"y"), 0);
  EXPECT_EQ(Counter(u"Checkcnt"), 2);
  EXPECT_EQ(Counter(u"Informationcnt"), 1);
  EXPECT_EQ(Of(3, u"Level").I4(), 66);
  ExpectCountersAddUp();

  // A warning finding loses its reason without moving; an unknown index is refused.
  EXPECT_EQ(Report(2, u"A", u"x"), 0);
  EXPECT_EQ(Call(*m_object, u"RemoveReport", {int32_t{2}}).I4(), 0);
  EXPECT_EQ(Of(2, u"Level").I4(), 66);
  EXPECT_EQ(Call(*m_object, u"RemoveReport", {int32_t{1}}).I4(), 0);  // none attached
  EXPECT_EQ(Call(*m_object, u"RemoveReport", {int32_t{9}}).I4(), 16018);
  EXPECT_EQ(net::g_lastErrorMsg, net::GetErrorText(16018));
  ExpectCountersAddUp();
}

// ClearReport drops every reason but leaves levels alone, so finding 3 stays counted in Checkcnt.
// ClearResult then empties everything, Medicnt included, and leaves no current finding.
TEST_F(ResultSetTest, ClearReportUnlinksEveryFindingAndClearResultEmptiesTheSet) {
  FillABD();
  ASSERT_EQ(Report(2, u"A", u"x"), 0);
  ASSERT_EQ(Report(3, u"A", u"y"), 0);
  Call(*m_object, u"RewindResult");
  // ClearReport is called with the cursor already past the last finding, and it must still reach
  // every finding.
  while (Call(*m_object, u"NextResult").Bool()) {
  }
  EXPECT_EQ(Call(*m_object, u"ClearReport").I4(), 0);
  EXPECT_EQ(Counter(u"Reportcnt"), 0);
  for (int index = 1; index <= 3; ++index)
    EXPECT_EQ(Of(index, u"ReasonCD").BStr(), u"") << index;
  EXPECT_EQ(Counter(u"Checkcnt"), 2);  // levels and counters stay
  // A new reason for the select finding counts it once, not twice.
  ASSERT_EQ(Report(3, u"A", u"z"), 0);
  EXPECT_EQ(Counter(u"Checkcnt"), 2);
  ExpectCountersAddUp();

  // Medicnt is set and the cursor placed on a finding, so that ClearResult's reset of both shows.
  rs().SetMedicnt(3);
  Call(*m_object, u"RewindResult");
  ASSERT_TRUE(Call(*m_object, u"NextResult").Bool());
  Call(*m_object, u"ClearResult");
  EXPECT_EQ(Call(*m_object, u"Message").BStr(), u"현재 점검항목이 NULL 입니다.");
  EXPECT_FALSE(Call(*m_object, u"NextResult").Bool());
  for (const char16_t* counter :
       {u"Totalcnt", u"Reportcnt", u"Informationcnt", u"Checkcnt", u"Forbiddencnt", u"Selectcnt", u"Medicnt"})
    EXPECT_EQ(Counter(counter), 0) << plat::Utf16ToUtf8(counter);
  Call(*m_object, u"RewindResult");
  EXPECT_FALSE(Call(*m_object, u"NextResult").Bool());
}

// A failed report changes nothing, the result cursor included; a found finding leaves the cursor after it.
TEST_F(ResultSetTest, AFailedReportLeavesTheCursorWhereItWas) {
  FillABD();
  Call(*m_object, u"RewindResult");
  ASSERT_TRUE(Call(*m_object, u"NextResult").Bool());
  // Both refusals happen with the cursor on finding 1, and the next NextResult still yields
  // finding 2.
  EXPECT_EQ(Report(1, u"A", u"x"), 16019);
  EXPECT_EQ(Report(7, u"A", u"x"), 16018);
  ASSERT_TRUE(Call(*m_object, u"NextResult").Bool());
  EXPECT_EQ(Counter(u"Index"), 2);
  EXPECT_EQ(Report(2, u"A", u"x"), 0);
  ASSERT_TRUE(Call(*m_object, u"NextResult").Bool());
  EXPECT_EQ(Counter(u"Index"), 3);
}

// FromResultSet replaces the list's contents with one record per finding in index order and leaves
// no current finding. Reasons, the grade moved by a reason, and the CP949 texts all come back.
TEST_F(ResultSetTest, TheReasonReportReadsTheFindingsBackWithTheirReasons) {
  FillABD();
  ASSERT_EQ(Report(3, u"A", u"환자 상태 확인함"), 0);
  ASSERT_EQ(Report(2, u"", u"충분히 설명함"), 0);
  C점검결과모음 report;
  report.list.AddTail(std::make_unique<C점검결과>());  // replaced
  ASSERT_EQ(FromResultSet(report, rs()), 0);
  EXPECT_EQ(rs().CurrentResult(), nullptr);
  ASSERT_EQ(report.list.GetCount(), 3);
  const C점검결과* first = report.list.GetHead();
  const C점검결과* second = report.list.GetAt(report.list.FindIndex(1));
  const C점검결과* third = report.list.GetTail();
  EXPECT_EQ(first->MDS_SNO_TP, "1");
  EXPECT_EQ(first->check.RS_CD, "");
  EXPECT_EQ(second->check.RS_CD, "T");
  EXPECT_EQ(second->check.RS_TXT, plat::Utf16ToCp949(u"충분히 설명함"));
  EXPECT_EQ(third->MDS_SNO_TP, "3");
  EXPECT_EQ(third->check.EXM_RST_GRD, "B");  // moved from 'D' by its reason
  EXPECT_EQ(third->check.RS_CD, "A");
  // A fresh Finding with the same serial supplies the expected CP949 text and drug name.
  EXPECT_EQ(third->check.EXM_RST_TXT, Finding("3", "D")->check.EXM_RST_TXT);
  EXPECT_EQ(third->dosage.MDS_NM, Finding("3", "D")->dosage.MDS_NM);
  EXPECT_EQ(third->dpDosage.DD1_MDC_FQ, "2.000");
  EXPECT_EQ(third->dpDosage.FQ1_MDQTY, "0.5000");
}

// The names are listed in dispatch-id order, 1 to 77. Lookup ignores case, as lowercase
// prscmatchno resolving to 77 shows, while PrscMgmtNo, the type library's spelling of id 77, does
// not resolve.
TEST_F(ResultSetTest, DispatchIdsAreTheInterfacesAndTheTypeLibrarySpellsTwoNamesItsOwnWay) {
  const char16_t* names[] = {u"RewindResult",
                             u"NextResult",
                             u"ClearResult",
                             u"AddReport",
                             u"RemoveReport",
                             u"ClearReport",
                             u"Index",
                             u"Totalcnt",
                             u"Checkcnt",
                             u"Reportcnt",
                             u"ErrorCode",
                             u"Medicnt",
                             u"AgeLimit",
                             u"SafeType",
                             u"MaxDoseQuantity",
                             u"MaxDoseTerm",
                             u"HighQuantityMedcCD",
                             u"Message",
                             u"PrscTypeA",
                             u"PrscTypeB",
                             u"MedcCDA",
                             u"MedcCDB",
                             u"GnlNMCDA",
                             u"GnlNMCDB",
                             u"DDMqtyFreqA",
                             u"DDMqtyFreqB",
                             u"DDExecFreqA",
                             u"DDExecFreqB",
                             u"MdcnExecFreqA",
                             u"MdcnExecFreqB",
                             u"Level",
                             u"Notice",
                             u"ExeDate",
                             u"Type",
                             u"ReasonCD",
                             u"Reason",
                             u"MedcNMA",
                             u"MedcNMB",
                             u"PrscEndMsg",
                             u"RMK",
                             u"DDTotalMqtyB",
                             u"GnlNMA",
                             u"GnlNMB",
                             u"UseTogether",
                             u"AgeLimitVal",
                             u"AgeLimitUnit",
                             u"PregnantExamType",
                             u"PregnantContradGrade",
                             u"MedcInfType",
                             u"Informationcnt",
                             u"Warningcnt",
                             u"Forbiddencnt",
                             u"Resultcnt",
                             u"Selectcnt",
                             u"PregnantLevelChangeWarning",
                             u"PregnantLevelChangeInformation",
                             u"ExamTypeCD",
                             u"DpPrscMake",
                             u"DpPrscYYMMDD",
                             u"DpPrscHMMSS",
                             u"DpPrscAdminCode",
                             u"DpPrscGrantNo",
                             u"DpPrscAdminName",
                             u"DpPrscTel",
                             u"DpPrscFax",
                             u"DpPrscName",
                             u"DpPrscLic",
                             u"DpMakeYYMMDD",
                             u"DpMakeHMMSS",
                             u"DpMakeAdminCode",
                             u"DpMakeAdminName",
                             u"DpMakeTel",
                             u"DpMakeName",
                             u"DpMakeLic",
                             u"MedicineSerialNo",
                             u"MrgNo",
                             u"PrscMatchNo"};
  // Both counts have to be 77 so that the loop covers every entry and never indexes past the
  // array.
  ASSERT_EQ(std::size(names), 77u);
  ASSERT_EQ(CResultSet::Map().entries().size(), 77u);
  for (int id = 1; id <= 77; ++id)
    EXPECT_EQ(CResultSet::Map().Resolve(names[id - 1]), id) << plat::Utf16ToUtf8(names[id - 1]);
  EXPECT_EQ(CResultSet::Map().Resolve(u"prscmatchno"), 77);
  EXPECT_EQ(CResultSet::Map().Resolve(u"PrscMgmtNo"), automation::kUnknownDispId);

  const automation::InterfaceDescription iface = CResultSet::Describe();
  EXPECT_EQ(iface.name, u"IQUVAResultSet");
  EXPECT_EQ(iface.iid.ToString(), u"{E0E148AB-B5DE-466D-BA3A-01E958A32FC9}");
  for (const auto& member : iface.members) {
    // The description spells ids 35 and 77 in its own way; every other member carries its dispatch
    // name.
    const std::u16string expected = member.id == 35   ? u"reasonCd"
                                    : member.id == 77 ? u"PrscMgmtNo"
                                                      : names[member.id - 1];
    EXPECT_EQ(member.name, expected);
    // Only ids 19 and 20, PrscTypeA and PrscTypeB, name a result type.
    EXPECT_EQ(member.resultTypeName, member.id == 19 || member.id == 20 ? u"PrscType" : u"") << member.id;
  }
}

}  // namespace
