/*
 * Tests the check records against their wire and storage forms. A finding flattens to a row of 41
 * fields, reads back from one, and converts to and from the violation record the windows use, with
 * reasons tracked by handle in a reason list. A check request is filled by walking a fake
 * prescription, saved to the pending store, read back table by table and deleted. Cancel,
 * daily-check and small service requests are held to their validation codes and row shapes.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "check/records/CheckRequest.h"
#include "check/records/CheckResults.h"
#include "check/records/DailyCheckValidation.h"
#include "check/records/ServiceRequests.h"
#include "core/records/DurTables.h"
#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "core/store/TableStatements.h"
#include "core/store/UnsentStore.h"
#include "platform/text/Text.h"
#include "tests/support/fixtures/TempHome.h"

using namespace check;
using core::CItemMsg;
using core::CStringArrayA;
using core::CVioInfo;
using core::PrscField;

namespace {

// Records hold their texts as CP949 bytes, so expected values are converted the same way for
// Hangul to compare equal.
std::string Cp(const std::u16string& text) {
  return plat::Utf16ToCp949(text);
}

// The claim software's prescription: header texts by property, medicines walked with its own cursor.
class FakePrescription : public core::PrescriptionSource {
 public:
  // Indexed by the enum value; a field never set reads as an empty string.
  std::u16string HeaderText(PrscField field) const override { return m_header[static_cast<int>(field)]; }
  void RewindMedicine() override { m_medicines.Rewind(); }
  // The request under test walks medicines through these two calls, and CursorAtEnd shows
  // afterwards whether the walk ran to the end.
  core::C처방약품* StepMedicine() override { return m_medicines.Next(); }

  void Set(PrscField field, std::u16string value) { m_header[static_cast<int>(field)] = std::move(value); }
  // Only code and name vary between medicines; the other fields are fixed, so codes passed with
  // spaces around them show whether the request trims.
  void AddMedicine(std::u16string code, std::u16string name) {
    auto medicine = std::make_unique<core::C처방약품>();
    medicine->PrscType = 3;
    medicine->medcCD = std::move(code);
    medicine->medcNM = std::move(name);
    medicine->GnlNMCD = u"123456789";
    medicine->ddMqtyFreq = 1.5f;
    medicine->ddExecFreq = 3.0f;
    medicine->mdcnExecFreq = 7;
    medicine->insudmdtype = u"A";
    medicine->ioHsp = u"1";
    m_medicines.AddTail(std::move(medicine));
  }
  // True when the list's cursor is null.
  bool CursorAtEnd() const { return !m_medicines.GetCursor(); }

 private:
  // One slot per PrscField below Count.
  std::array<std::u16string, static_cast<int>(PrscField::Count)> m_header;
  core::C처방약품목록 m_medicines;
};

// A finding with every one of its 41 wire fields different, Hangul in the texts.
std::unique_ptr<C점검결과> SampleFinding(const std::string& serial, const std::string& grade) {
  // The serial becomes MDS_SNO_TP, the first field of the row.
  auto r = std::make_unique<C점검결과>(serial);
  r->dosage = {"A00000001", Cp(u"타이레놀정"), "101010ATB", Cp(u"아세트아미노펜"), "1.5000", "3.000", "7"};
  r->check.EXM_KND_CD = "01";
  r->check.EXM_TY = "S";
  r->check.EXM_RST_GRD = grade;
  r->check.EXM_RST_TXT = Cp(u"병용금기 의약품입니다");
  r->check.SEFT_INFM = Cp(u"주의: \"복용\" 금지");
  r->check.RS_CD = "A";
  r->check.RS_TXT = Cp(u"환자 상태 확인함");
  auto& c = r->counterpart;
  // Cleared first so every counterpart field holds only what is set below.
  c = {};
  c.DP_PCPMD_TP_CD = "M";
  c.DP_PRSC_DD = "20240105";
  c.DP_PRSC_HMS = "101500";
  c.DP_PRSC_ADM_SYM = "12345678";
  c.DP_PRSC_GRANT_NO = "2024010500001";
  c.DP_PRSC_ADM_NM = Cp(u"서울의원");
  c.DP_PRSC_ADM_TELNO = "02-1";
  c.DP_PRSC_ADM_FAX_NO = "02-2";
  c.DP_PRSC_DR_NM = Cp(u"김의사");
  c.DP_PRSC_LCS_NO = "54321";
  c.DP_CPMD_DD = "20240106";
  c.DP_CPMD_HMS = "090000";
  c.DP_CPMD_ADM_SYM = "87654321";
  c.DP_CPMD_ADM_NM = Cp(u"행복약국");
  c.DP_CPMD_ADM_TELNO = "031-1";
  c.DP_CPMD_PHMC_NM = Cp(u"이약사");
  c.DP_CPMD_PHMC_LCS_NO = "11111";
  r->DP_MDS_SNO_TP_CD = "2";
  r->dpDosage = {"B00000002", Cp(u"아스피린"), "202020BTB", Cp(u"아세틸살리실산"), "0.5000", "2.000", "3"};
  r->PRSC_MGMT_NO = "M0000001";
  return r;
}

// Flattens ToRow's output to a vector so whole rows compare with one EXPECT_EQ.
std::vector<std::string> Row(C점검결과& finding) {
  CStringArrayA row;
  finding.ToRow(row);
  return row.Values();
}

// A default finding has serial "0" and zeroed local fields; a serial given to the constructor is
// kept as given.
TEST(CheckResult, NewFindingsStartWithTheirSerialAndEmptyWorkingFields) {
  const C점검결과 plain;
  EXPECT_EQ(plain.MDS_SNO_TP, "0");
  EXPECT_EQ(plain.m_nLocalInfo1 + plain.m_nLocalInfo2 + plain.m_nLocalInfo3, 0);
  EXPECT_EQ(plain.PRSC_MGMT_NO, "");
  EXPECT_EQ(C점검결과("3").MDS_SNO_TP, "3");
}

// Row layout: 0 serial, 1–7 dosage, 8–14 check (8 EXM_KND_CD, 14 RS_TXT), 15–31 the 17 counterpart
// fields, 32 DP_MDS_SNO_TP_CD, 33–39 counterpart dosage, 40 PRSC_MGMT_NO; 1+7+7+17+1+7+1 = 41.
TEST(CheckResult, RowHasTheFortyOneFieldsInWireOrderAndReadsBack) {
  auto finding = SampleFinding("1", "B");
  const std::vector<std::string> row = Row(*finding);
  ASSERT_EQ(row.size(), 41u);
  EXPECT_EQ(row[0], "1");
  EXPECT_EQ(row[1], "A00000001");
  EXPECT_EQ(row[8], "01");
  EXPECT_EQ(row[14], Cp(u"환자 상태 확인함"));
  EXPECT_EQ(row[15], "M");
  EXPECT_EQ(row[31], "11111");
  EXPECT_EQ(row[32], "2");
  EXPECT_EQ(row[33], "B00000002");
  EXPECT_EQ(row[39], "3");
  EXPECT_EQ(row[40], "M0000001");

  CStringArrayA parsed;
  for (const std::string& field : row)
    parsed.Add(field);
  C점검결과 back;
  // FromRow returns the number of fields it read.
  EXPECT_EQ(back.FromRow(parsed), 41);
  EXPECT_EQ(Row(back), row);

  parsed.RemoveAll();
  for (size_t i = 0; i < 40; ++i)
    parsed.Add(row[i]);
  // A row one field short throws std::invalid_argument.
  EXPECT_THROW(back.FromRow(parsed), std::invalid_argument);
}

TEST(CheckResults, ReplyTablesOfFortyOneColumnsBecomeFindings) {
  C점검결과모음 sent;
  sent.list.AddTail(SampleFinding("1", "A"));
  sent.list.AddTail(SampleFinding("2", "D"));
  // One row per finding, each with 41 columns.
  std::unique_ptr<CItemMsg> item = sent.ToItem();
  ASSERT_EQ(item->GetRowCount(), 2);
  EXPECT_EQ(item->GetColumnCount(), 41);

  CItemMsg reply;
  // Built and parsed again, so the findings pass through the wire text before FromItem reads them.
  reply.Parse(item->Build());
  C점검결과모음 received;
  received.list.AddTail(std::make_unique<C점검결과>());  // replaced, not kept
  // FromItem returns 0 and leaves only the reply's two findings, in reply order.
  EXPECT_EQ(received.FromItem(reply), 0);
  ASSERT_EQ(received.list.GetCount(), 2);
  EXPECT_EQ(received.list.GetAt(received.list.FindIndex(1))->check.EXM_RST_GRD, "D");

  CItemMsg narrow;
  CStringArrayA row40;
  for (int i = 0; i < 40; ++i)
    row40.Add("x");
  narrow.AddRow(row40);
  // Rows of 40 columns still return 0, but the list ends empty: earlier findings are dropped and
  // none are read.
  EXPECT_EQ(received.FromItem(narrow), 0);
  EXPECT_EQ(received.list.GetCount(), 0);

  C점검결과모음 empty;
  // An empty set gives a table with no rows rather than a missing table.
  EXPECT_EQ(empty.ToItem()->GetRowCount(), 0);
}

// ToVioInfo turns CP949 texts back into UTF-16, numeric strings into numbers ("1.5000" → 1.5f,
// "2.000" → 2.0f), the serial "2" into 2, EXM_KND_CD "05" into type 5, and the grade letter into
// its character code.
TEST(CheckResult, ToVioInfoConvertsTextsNumbersAndTheReason) {
  C사유목록 reasons;
  auto finding = SampleFinding("2", "B");
  finding->check.EXM_KND_CD = "05";
  CVioInfo vio;
  finding->ToVioInfo(vio, reasons);
  EXPECT_EQ(vio.MedicineSerialNo(), 2);
  EXPECT_EQ(vio.m_strMedcNMA, u"타이레놀정");
  EXPECT_EQ(vio.m_strGnlNMB, u"아세틸살리실산");
  EXPECT_FLOAT_EQ(vio.m_fDDMqtyFreqA, 1.5f);
  EXPECT_FLOAT_EQ(vio.m_fDDExecFreqB, 2.0f);
  EXPECT_EQ(vio.m_nMdcnExecFreqA, 7);
  EXPECT_EQ(vio.m_nType, 5);
  EXPECT_EQ(vio.m_nLevel, 'B');
  EXPECT_EQ(vio.m_strMessage, u"병용금기 의약품입니다");
  // Counterpart texts are read through an index constant.
  EXPECT_EQ(vio.CounterpartW(CVioInfo::kDpMakeAdminName), u"행복약국");
  EXPECT_EQ(vio.m_strMrgNo, u"M0000001");
  // The finding's reason code and text become one entry in the list, and vio keeps only a handle
  // to it.
  ASSERT_EQ(reasons.GetCount(), 1);
  const C사유* reason = reasons.FindReason(vio.m_reason);
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason->m_strReasonTxt, Cp(u"환자 상태 확인함"));

  // A reason goes to the head of the list; only a code is enough; nothing gives no reason.
  struct {
    std::string code, text;
    bool reason;
  } cases[] = {{"", "", false}, {"B", "", true}, {"", "x", true}};
  for (const auto& c : cases) {
    auto f = SampleFinding("1", "A");
    f->check.RS_CD = c.code;
    f->check.RS_TXT = c.text;
    CVioInfo v;
    // The list keeps growing across cases, so each case is measured against its own starting
    // count.
    const int before = reasons.GetCount();
    f->ToVioInfo(v, reasons);
    EXPECT_EQ(reasons.GetCount(), before + (c.reason ? 1 : 0)) << c.code << "/" << c.text;
    EXPECT_EQ(v.HasReason(), c.reason);
    if (c.reason) {
      // The head holds the newest reason, so it carries this case's code.
      EXPECT_EQ(reasons.GetHead()->m_strReasonCd, c.code);
    }
  }

  // An empty grade gives level 0, not a character.
  CVioInfo noGrade;
  auto ungraded = SampleFinding("1", "");
  ungraded->ToVioInfo(noGrade, reasons);
  EXPECT_EQ(noGrade.m_nLevel, 0);
}

TEST(CheckResult, FromVioInfoUsesTheWireFormsForTheReasonReport) {
  C사유목록 reasons;
  CVioInfo vio;
  SampleFinding("4", "D")->ToVioInfo(vio, reasons);
  // Values changed after the conversion show that FromVioInfo reads them from vio: 12 days
  // replaces the sample's 3.
  vio.m_nType = 5;
  vio.m_fDDMqtyFreqA = 1.5f;
  vio.m_fDDExecFreqA = 3.0f;
  vio.m_nMdcnExecFreqB = 12;

  C점검결과 back("4");
  back.FromVioInfo(vio, reasons);
  EXPECT_EQ(back.check.EXM_RST_GRD, "A");  // a select finding is reported as information
  EXPECT_EQ(back.check.EXM_KND_CD, "05");
  // Wire widths: quantity with four decimals, daily frequency with three, total days as a plain
  // integer.
  EXPECT_EQ(back.dosage.FQ1_MDQTY, "1.5000");
  EXPECT_EQ(back.dosage.DD1_MDC_FQ, "3.000");
  EXPECT_EQ(back.dpDosage.TOT_MDC_DD, "12");
  // The counterpart serial returns as "0" although the sample carried "2"; the finding keeps its
  // own serial "4".
  EXPECT_EQ(back.DP_MDS_SNO_TP_CD, "0");
  EXPECT_EQ(back.MDS_SNO_TP, "4");
  // Texts come back as the bytes they were, Hangul included.
  auto original = SampleFinding("4", "D");
  EXPECT_EQ(back.dosage.MDS_NM, original->dosage.MDS_NM);
  EXPECT_EQ(back.check.EXM_RST_TXT, original->check.EXM_RST_TXT);
  EXPECT_EQ(back.check.RS_TXT, original->check.RS_TXT);
  EXPECT_EQ(back.counterpart.DP_CPMD_PHMC_NM, original->counterpart.DP_CPMD_PHMC_NM);
  EXPECT_EQ(back.PRSC_MGMT_NO, "M0000001");

  // Other grades travel as they are; a finding whose reason is gone sends none.
  vio.m_nLevel = 'B';
  // vio still holds the removed handle, so FromVioInfo finds no reason and clears both reason
  // fields.
  ASSERT_TRUE(reasons.RemoveReason(vio.m_reason));
  back.FromVioInfo(vio, reasons);
  EXPECT_EQ(back.check.EXM_RST_GRD, "B");
  EXPECT_EQ(back.check.RS_CD, "");
  EXPECT_EQ(back.check.RS_TXT, "");
}

// A removed handle stays dead: a second removal fails, lookups return null, and later additions,
// even after RemoveAll, get handles not seen before; kNoReason never resolves.
TEST(Reasons, HandlesAreNeverReused) {
  C사유목록 reasons;
  const auto first = reasons.AddTailReason(std::make_unique<C사유>("A", "x"));
  ASSERT_TRUE(reasons.RemoveReason(first));
  EXPECT_FALSE(reasons.RemoveReason(first));
  const auto second = reasons.AddHeadReason(std::make_unique<C사유>("B", "y"));
  EXPECT_NE(first, second);
  EXPECT_EQ(reasons.FindReason(first), nullptr);
  EXPECT_EQ(reasons.FindReason(core::kNoReason), nullptr);
  reasons.RemoveAll();
  EXPECT_NE(reasons.AddTailReason(std::make_unique<C사유>()), second);
}

// A check request over a real program folder and main database.
class CheckRequestTest : public ::testing::Test {
 protected:
  // m_home is constructed with the fixture before SetUp runs, so the settings initialise after the
  // temporary home exists.
  void SetUp() override { ASSERT_TRUE(core::g_cfgDur.Initialize()); }

  static void FillHeader(FakePrescription& p, const char16_t* kind) {
    p.Set(PrscField::AdminType, kind);
    p.Set(PrscField::JuminNo, u"8001011234567");
    p.Set(PrscField::MprscGrantNo, u"2024010500001");
    p.Set(PrscField::PatNm, u"홍길동");
    p.Set(PrscField::PrscAdminName, u"서울의원");
    p.Set(PrscField::MakerAdminName, u"행복약국");
  }

  // The table name is concatenated into the SQL; only fixed names are passed.
  int Count(core::CDurDb& db, const char* table) {
    return db.execScalar(std::string("SELECT COUNT(*) FROM ") + table);
  }

  tvxtest::TempHome m_home;
};

// A "P" request counts its medicines as both prescribed and dispensed, an "M" request counts none
// dispensed, and no medicines gives "0" for both.
TEST_F(CheckRequestTest, MedicineCountsFollowTheRequestKind) {
  struct {
    const char16_t* kind;
    int medicines;
    const char* prescribed;
    const char* dispensed;
  } cases[] = {{u"P", 3, "3", "3"}, {u"M", 3, "3", "0"}, {u"P", 0, "0", "0"}};
  for (const auto& c : cases) {
    FakePrescription p;
    FillHeader(p, c.kind);
    for (int i = 0; i < c.medicines; ++i)
      p.AddMedicine(u" A0000000" + std::u16string(1, char16_t(u'1' + i)) + u" ", u"약");
    C점검요청 request;
    request.medicines.AddTail(std::make_unique<core::CMediUnit>());  // replaced
    // FromPrescription returns 0, replaces the placeholder medicine and walks the cursor past the
    // last medicine.
    EXPECT_EQ(request.FromPrescription(p), 0);
    EXPECT_TRUE(p.CursorAtEnd());

    const auto header = request.HeaderToItem();
    ASSERT_EQ(header->GetRowCount(), 1);
    EXPECT_EQ(header->GetColumnCount(), 41);
    EXPECT_EQ(request.header.prescription.PRSC_MDS_CNT, c.prescribed);
    EXPECT_EQ(request.header.dispensing.CPMD_MDS_CNT, c.dispensed);

    const auto medicines = request.MedicinesToItem();
    ASSERT_EQ(medicines->GetRowCount(), c.medicines);
    for (int i = 0; i < c.medicines; ++i) {
      // Medicine serials count from "1" in column 0.
      EXPECT_EQ(medicines->GetRow(i).GetAt(0), std::to_string(i + 1));               // serial
      EXPECT_EQ(medicines->GetRow(i).GetAt(3), "A0000000" + std::to_string(i + 1));  // trimmed
    }
  }
}

// Stored, every table row reads back as it was sent, Hangul and quotes included; deleting removes
// every copy and then finds none.
TEST_F(CheckRequestTest, SavedRequestsReadBackAsSentAndAreDeletedWhole) {
  FakePrescription p;
  FillHeader(p, u"P");
  p.AddMedicine(u"A00000001", u"타이레놀 '500'");
  p.AddMedicine(u"A00000002", u"아스피린");
  C점검요청 request;
  request.FromPrescription(p);
  request.results.list.AddTail(SampleFinding("1", "B"));
  request.results.list.AddTail(SampleFinding("2", "D"));
  // A five-digit failure code and a fourteen-digit time.
  const core::UnsentFailure failure{"12001", "20240105101501"};
  // Saving assigns PRSC_KEY "000001", sets the request mark "D" and the resend mark from the
  // argument, and stamps each finding with the key and its order ("2" for the second).
  ASSERT_TRUE(request.SaveToPending("N", failure));
  EXPECT_EQ(request.header.PRSC_KEY, "000001");
  EXPECT_EQ(request.header.management.REQ_EXM_TP_CD, "D");
  EXPECT_EQ(request.header.management.RE_SND_IN_EXM_CD, "N");
  EXPECT_EQ(request.results.list.GetTail()->PRSC_KEY, "000001");
  EXPECT_EQ(request.results.list.GetTail()->RESULT_NO, "2");

  core::CDurDb db;
  ASSERT_TRUE(db.Open());
  // The stored prescription is found by resident number and grant number.
  ASSERT_TRUE(core::SelectUnsentPrsc("8001011234567", "2024010500001", db));
  C점검요청 loaded;
  ASSERT_TRUE(core::ReadPrscRow(loaded.header, db));
  // The store writes the failure in place of the dispensing institution's name.
  EXPECT_EQ(loaded.header.dispensing.CPMD_ADM_NM.substr(0, 21),
            std::string("\x02\x02") + "12001" + "20240105101501");
  // The sent name is restored so the row comparison below checks every other field.
  loaded.header.dispensing.CPMD_ADM_NM = request.header.dispensing.CPMD_ADM_NM;
  ASSERT_TRUE(core::SelectUnsentMedi(loaded.header.PRSC_KEY, db));
  // Each pass fills a fresh unit; the one left when the read fails is discarded, not added.
  for (auto unit = std::make_unique<core::CMediUnit>(); core::ReadMediRow(*unit, db);
       unit = std::make_unique<core::CMediUnit>())
    loaded.medicines.AddTail(std::move(unit));
  core::CDurRow where(core::g_tblDurResult);
  where[core::result::PRSC_KEY] = loaded.header.PRSC_KEY;
  // Findings are selected by the prescription key they were stamped with.
  ASSERT_TRUE(core::SelectRows(db, core::g_tblDurResult, db.ResultQuery(), true, where));
  for (auto finding = std::make_unique<C점검결과>(); ReadDurResultRow(*finding, db.ResultQuery());
       finding = std::make_unique<C점검결과>())
    loaded.results.list.AddTail(std::move(finding));
  db.Close();

  auto rows = [](C점검요청& r) {
    std::vector<std::vector<std::string>> all;
    for (const auto& item : {r.HeaderToItem(), r.MedicinesToItem(), r.results.ToItem()})
      for (const auto& row : item->Rows().Rows())
        all.push_back(row.Values());
    return all;
  };
  const auto sent = rows(request);
  // Five rows: one header, two medicines, two findings.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[3].size(), 41u);
  EXPECT_EQ(rows(loaded), sent);

  // A newer version of the same prescription replaces the stored one (the first stored takes serial
  // "1"); once the service has a word of it, nothing is kept for it.
  EXPECT_EQ(request.header.patient.PAT_SERIAL, "1");
  C점검요청 again;
  again.FromPrescription(p);
  // Saving the same prescription again leaves one prescription and two medicine rows, so the old
  // copy is replaced, not kept beside the new one.
  ASSERT_TRUE(again.SaveToPending("Y", failure));
  ASSERT_TRUE(db.Open());
  EXPECT_EQ(Count(db, "DUR_PRSC"), 1);
  EXPECT_EQ(Count(db, "DUR_MEDI"), 2);
  db.Close();
  C점검요청 probe;
  probe.header.patient.PAT_JUMIN_NO = "8001011234567";
  probe.header.prescription.PRSC_GRANT_NO = "2024010500001";
  std::optional<core::OwedWord> before;
  // The first deletion reports that a version was owed and removes every row from the three
  // tables; a second deletion still applies and reports Settled.
  EXPECT_EQ(probe.DeletePending(before), core::PrescriptionLife::Taken::Applied);
  EXPECT_EQ(before, core::OwedWord::VersionOwed);
  ASSERT_TRUE(db.Open());
  EXPECT_EQ(Count(db, "DUR_PRSC") + Count(db, "DUR_MEDI") + Count(db, "DUR_RESULT"), 0);
  db.Close();
  EXPECT_EQ(probe.DeletePending(before), core::PrescriptionLife::Taken::Applied);
  EXPECT_EQ(before, core::OwedWord::Settled);
}

TEST_F(CheckRequestTest, ARequestThatCannotBeStoredLeavesNothingBehind) {
  FakePrescription p;
  FillHeader(p, u"M");
  // A 12-character resident number makes the save fail.
  p.Set(PrscField::JuminNo, u"800101123456");  // the store keeps 13-character numbers only
  p.AddMedicine(u"A00000001", u"약");
  C점검요청 request;
  request.FromPrescription(p);
  request.results.list.AddTail(SampleFinding("1", "B"));
  // On failure nothing keeps a key: neither the header nor any finding.
  EXPECT_FALSE(request.SaveToPending("N", {}));
  EXPECT_EQ(request.header.PRSC_KEY, "");
  EXPECT_EQ(request.results.list.GetHead()->PRSC_KEY, "");
  core::CDurDb db;
  ASSERT_TRUE(db.Open());
  // Tables may not exist when nothing was created, so only existing ones are counted.
  for (const char* table : {"DUR_PRSC", "DUR_MEDI", "DUR_RESULT"}) {
    if (db.tableExists(table)) {
      EXPECT_EQ(Count(db, table), 0) << table;
    }
  }
}

// Validate returns 0 or the code of the first rule broken. 2024-02-29 passes, but 2023-02-29 is no
// date (13022). A 200-byte reason text passes and 201 bytes fails with 13014, which also wins over
// a separator byte; 0x10 or 0x01 alone gives 13064. A maker code is required only for kind "P".
TEST(ServiceRequests, CancelValidationTakesTheFirstFailingRule) {
  auto valid = [] {
    C취소요청 r;
    r.prscMake = "P";
    r.patJuminNo = "8001011234567";
    r.prscDate = "20240229";
    r.yKiHo = "12345678";
    r.mprscGrantNo = "2024010500001";
    r.reasonCd = "M1";
    r.reasonText = std::string(200, 'x');
    r.MakerCode = "87654321";
    return r;
  };
  struct Case {
    const char* what;
    void (*change)(C취소요청&);
    int code;
  } cases[] = {
      {"valid", [](C취소요청&) {}, 0},
      {"lower-case kind", [](C취소요청& r) { r.prscMake = "p"; }, 13019},
      {"short resident number", [](C취소요청& r) { r.patJuminNo = "800101123456"; }, 13000},
      {"letter in resident number", [](C취소요청& r) { r.patJuminNo = "800101123456a"; }, 13000},
      {"no such date", [](C취소요청& r) { r.prscDate = "20230229"; }, 13022},
      {"institution code with letters", [](C취소요청& r) { r.yKiHo = "1234567a"; }, 13001},
      {"dispensing without maker code", [](C취소요청& r) { r.MakerCode = ""; }, 13037},
      {"prescribing ignores maker code",
       [](C취소요청& r) {
         r.prscMake = "M";
         r.MakerCode = "";
       },
       0},
      {"short grant number", [](C취소요청& r) { r.mprscGrantNo = "202401050000"; }, 13002},
      {"unknown reason code", [](C취소요청& r) { r.reasonCd = "M6"; }, 13013},
      {"reason code V", [](C취소요청& r) { r.reasonCd = "V"; }, 0},
      {"reason text of 201 bytes", [](C취소요청& r) { r.reasonText += "x"; }, 13014},
      {"reason text with a field separator",
       [](C취소요청& r) {
         r.reasonText =
             "a\x10"
             "b";
       },
       13064},
      {"reason text with a table separator", [](C취소요청& r) { r.reasonText = "\x01"; }, 13064},
      {"reason text too long and with a separator", [](C취소요청& r) { r.reasonText += "\x10"; }, 13014},
      {"first failure wins",
       [](C취소요청& r) {
         r.patJuminNo = "";
         // An empty resident number and an empty reason code together give 13000, the resident
         // number's code.
         r.reasonCd = "";
       },
       13000},
  };
  for (const Case& c : cases) {
    C취소요청 r = valid();
    c.change(r);
    EXPECT_EQ(r.Validate(), c.code) << c.what;
  }
  // One row of 8 columns, with the maker code last.
  const auto item = valid().ToItem();
  ASSERT_EQ(item->GetRowCount(), 1);
  EXPECT_EQ(item->GetColumnCount(), 8);
  EXPECT_EQ(item->GetRow(0).GetAt(7), "87654321");
}

// Each case breaks one field of a valid header: a 14-digit resident number, month 13, a 7-digit
// institution code, a 7-character management number (13057), February 30 as the dispensing date
// (13035); kind "M" skips both dispensing fields.
TEST(ServiceRequests, DailyCheckValidationTakesTheFirstFailingRule) {
  auto valid = [] {
    core::C점검일반2 h;
    h.AdminType = "P";
    h.JuminNo = "8001011234567";
    h.PrscPresDt = "20240105";
    h.MprscIssueAdmin = "12345678";
    h.MprscGrantNo = "2024010500001";
    h.MakerDate = "20240106";
    h.MakerIssueAdmin = "87654321";
    h.OrgPrscPresDt = "20240101";
    h.OrgMprscGrantNo = "2024010100001";
    h.OrgMrgNo = "M0000001";
    return h;
  };
  struct Case {
    const char* what;
    void (*change)(core::C점검일반2&);
    int code;
  } cases[] = {
      {"valid", [](core::C점검일반2&) {}, 0},
      {"kind", [](core::C점검일반2& h) { h.AdminType = "X"; }, 13019},
      {"resident number", [](core::C점검일반2& h) { h.JuminNo = "80010112345678"; }, 13000},
      {"prescription date", [](core::C점검일반2& h) { h.PrscPresDt = "20241301"; }, 13022},
      {"institution code", [](core::C점검일반2& h) { h.MprscIssueAdmin = "1234567"; }, 13001},
      {"grant number", [](core::C점검일반2& h) { h.MprscGrantNo = ""; }, 13002},
      {"initial date", [](core::C점검일반2& h) { h.OrgPrscPresDt = "2024010"; }, 13022},
      {"initial grant number", [](core::C점검일반2& h) { h.OrgMprscGrantNo = "x"; }, 13002},
      {"initial management number", [](core::C점검일반2& h) { h.OrgMrgNo = "M000001"; }, 13057},
      {"dispensing institution", [](core::C점검일반2& h) { h.MakerIssueAdmin = "8765432a"; }, 13037},
      {"dispensing date", [](core::C점검일반2& h) { h.MakerDate = "20240230"; }, 13035},
      {"prescribing side skips dispensing",
       [](core::C점검일반2& h) {
         h.AdminType = "M";
         h.MakerIssueAdmin = "";
         h.MakerDate = "";
       },
       0},
  };
  for (const Case& c : cases) {
    core::C점검일반2 h = valid();
    c.change(h);
    EXPECT_EQ(ValidateIoHspDaily(h), c.code) << c.what;
  }
}

// Each small request is one row; the cases give its column count and the index and value of its
// last column.
TEST(ServiceRequests, SmallRequestsAreOneRowOfTheirTexts) {
  C도움말요청 help;
  help.code = "13000";
  C교부번호변경요청 change;
  change.MprscGrantNoUpdate = "2024010500002";
  C버전정보 version;
  version.Flag2 = "0";
  C특정질병 disease;
  disease.JuminNo = "8001011234567";
  disease.AdminCode = "12345678";
  disease.LicenseNo = "000000";
  disease.Code = "0";
  struct {
    std::unique_ptr<CItemMsg> item;
    int columns;
    int lastIndex;
    std::string last;
  } cases[] = {{help.ToItem(), 1, 0, "13000"},
               {change.ToItem(), 5, 4, "2024010500002"},
               {version.ToItem(), 6, 5, "0"},
               {disease.ToItem(), 4, 3, "0"}};
  for (const auto& c : cases) {
    ASSERT_EQ(c.item->GetRowCount(), 1);
    EXPECT_EQ(c.item->GetColumnCount(), c.columns);
    EXPECT_EQ(c.item->GetRow(0).GetAt(c.lastIndex), c.last);
  }

  // With the admin code still 7 characters, a letter in the resident number gives 13000, so the
  // resident number is checked before the admin code.
  EXPECT_EQ(disease.Validate(), 0);
  disease.AdminCode = "1234567";
  EXPECT_EQ(disease.Validate(), 13001);
  disease.JuminNo = "80010112345a7";
  EXPECT_EQ(disease.Validate(), 13000);
}

}  // namespace
