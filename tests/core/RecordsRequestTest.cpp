/*
 * Checks how a prescription from the claim software becomes outgoing check records.
 * FakePrescription answers each header property with its own name, so an expected row reads as the
 * list of properties in wire order, and its medicine list is walked with a rewind-then-step
 * cursor. The fixture keeps the published settings in SetUp and republishes them in TearDown, so
 * the broker, window and version values each test publishes stay inside that test. Header rows
 * come from C점검일반 filled by FromPrescription and then given medicine counts; C상대처방정보 copies from a
 * filled header, and C점검요청2 builds the two tables of the daily check.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/records/CheckRequestHeader.h"
#include "core/records/DailyCheckRecords.h"
#include "core/records/FindingRecords.h"
#include "core/records/PrescriptionSource.h"
#include "core/settings/DurCfg.h"
#include "platform/text/Text.h"

using namespace core;

namespace {

// The prescription as the claim software fills it: header texts by property, medicines walked with
// the object's own cursor.
class FakePrescription : public PrescriptionSource {
 public:
  // A property never set returns the empty string its slot holds, so AdminType stays empty until a
  // test sets it.
  std::u16string HeaderText(PrscField field) const override { return m_header[static_cast<int>(field)]; }
  void RewindMedicine() override { m_medicines.Rewind(); }
  // The returned pointer is also kept as the current medicine, so after the last one current() is
  // null and shows where the walk stopped.
  C처방약품* StepMedicine() override {
    m_current = m_medicines.Next();
    return m_current;
  }

  void Set(PrscField field, std::u16string value) { m_header[static_cast<int>(field)] = std::move(value); }
  // Every added medicine gets the same dosing values and only its code differs, so the daily check
  // test tells lines apart by code alone; the returned reference stays valid after the unique_ptr
  // moves into the list because the object itself does not move.
  C처방약품& AddMedicine(std::u16string code) {
    auto medicine = std::make_unique<C처방약품>();
    medicine->PrscType = 3;
    medicine->medcCD = std::move(code);
    medicine->ddMqtyFreq = 1.0f;
    medicine->ddExecFreq = 3.0f;
    medicine->mdcnExecFreq = 5;
    medicine->insudmdtype = u"A";
    medicine->ioHsp = u"1";
    C처방약품& ref = *medicine;
    m_medicines.AddTail(std::move(medicine));
    return ref;
  }
  const C처방약품* current() const { return m_current; }

 private:
  // One slot per PrscField below Count, indexed by the enum's value.
  std::array<std::u16string, static_cast<int>(PrscField::Count)> m_header;
  C처방약품목록 m_medicines;
  C처방약품* m_current = nullptr;
};

// Pairs a property with the text SetUp writes into it; PatTelNo alone gets a digit string instead
// of its name, and no expected row below contains that value.
struct NamedField {
  PrscField field;
  const char16_t* name;
};

// Every header property holds its own name, so a field taken from the wrong property shows by name.
constexpr NamedField kNamedFields[] = {
    {PrscField::JuminNo, u"JuminNo"},
    {PrscField::PrscAdminName, u"PrscAdminName"},
    {PrscField::MprscIssueAdmin, u"MprscIssueAdmin"},
    {PrscField::MprscGrantNo, u"MprscGrantNo"},
    {PrscField::MakerClCode, u"MakerClCode"},
    {PrscField::DrLicNo, u"DrLicNo"},
    {PrscField::AppIssueAdmin, u"AppIssueAdmin"},
    {PrscField::PrscPresDt, u"PrscPresDt"},
    {PrscField::PrscPresTm, u"PrscPresTm"},
    {PrscField::InsurerType, u"InsurerType"},
    {PrscField::MakerUsage, u"MakerUsage"},
    {PrscField::Dsbjt, u"Dsbjt"},
    {PrscField::MainSick, u"MainSick"},
    {PrscField::PregWmnYN, u"PregWmnYN"},
    {PrscField::PatNm, u"PatNm"},
    {PrscField::PatTelNo, u"0212345678"},
    {PrscField::PrscYN, u"PrscYN"},
    {PrscField::PrscTel, u"PrscTel"},
    {PrscField::PrscFax, u"PrscFax"},
    {PrscField::PrscLicType, u"PrscLicType"},
    {PrscField::PrscName, u"PrscName"},
    {PrscField::PrscMdFee, u"PrscMdFee"},
    {PrscField::PrscClCode, u"PrscClCode"},
    {PrscField::PrscRef, u"PrscRef"},
    {PrscField::PrscIjCtm, u"PrscIjCtm"},
    {PrscField::PrscPeriod, u"PrscPeriod"},
    {PrscField::PrscUsage, u"PrscUsage"},
    {PrscField::MakerDate, u"MakerDate"},
    {PrscField::MakerTime, u"MakerTime"},
    {PrscField::MakerIssueAdmin, u"MakerIssueAdmin"},
    {PrscField::MakerTel, u"MakerTel"},
    {PrscField::MakerLic, u"MakerLic"},
    {PrscField::MakerName, u"MakerName"},
    {PrscField::MakerAdminName, u"MakerAdminName"},
    {PrscField::AppIssueCode, u"AppIssueCode"},
    {PrscField::OrgPrscPresDt, u"OrgPrscPresDt"},
    {PrscField::OrgMprscGrantNo, u"OrgMprscGrantNo"},
    {PrscField::OrgMrgNo, u"OrgMrgNo"},
};

// Turns a row into a vector so gtest can compare whole rows and print the difference.
std::vector<std::string> Fields(const CStringArrayA& row) {
  return row.Values();
}

class RequestRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    // Holds the settings as published before the test; TearDown publishes them back, so changes
    // made by PublishSettings do not outlive the test.
    m_saved = g_cfgDur.Get();
    for (const auto& f : kNamedFields)
      m_prescription.Set(f.field, f.name);
  }
  void TearDown() override { g_cfgDur.Publish(*m_saved); }

  // Starts from the current settings so that only these four fields change; the two version
  // strings are the ones ExpectedHeaderRow places at indices 34 and 35.
  static void PublishSettings(bool broker, bool standardWindow) {
    CDurCfg cfg = *g_cfgDur.Get();
    cfg.m_bBroker = broker;
    cfg.m_bStandardResultWindow = standardWindow;
    cfg.m_strComVersion = u"20240105";
    cfg.m_strRefDbVersion = u"R2024.01";
    g_cfgDur.Publish(cfg);
  }

  // The kind is set before filling because FromPrescription reads AdminType; the medicine count is
  // applied afterwards, and for kind "M" the dispensing count stays "0".
  std::vector<std::string> HeaderRow(const std::u16string& kind, int medicines) {
    m_prescription.Set(PrscField::AdminType, kind);
    C점검일반 header;
    // Zero is a successful fill; EXPECT rather than ASSERT lets the row comparison still show what
    // was produced.
    EXPECT_EQ(header.FromPrescription(m_prescription), 0);
    header.SetMedicineCounts(medicines);
    CStringArrayA row;
    header.ToRow(row);
    return Fields(row);
  }

  // The 41 fields of a header row in wire order: the prescription's own fields, the same for every kind,
  // around the kind, the broker flag, the eight dispensing fields and their medicine count, and the
  // result window's letter that the kind and the settings decide.
  static std::vector<std::string> ExpectedHeaderRow(const std::string& kind, const std::string& broker,
                                                    const std::vector<std::string>& dispensing,
                                                    const std::string& dispensingCount,
                                                    const std::string& window) {
    // Indices 0 to 23 come from the prescription, with the broker flag at 3; the literal "3" at
    // index 24 is the prescription medicine count, which matches because both callers pass three
    // medicines.
    std::vector<std::string> row = {
        kind,         "JuminNo",     "PatNm",           broker,         "InsurerType",   "PregWmnYN",
        "PrscPresDt", "PrscPresTm",  "MprscIssueAdmin", "MprscGrantNo", "PrscAdminName", "PrscTel",
        "PrscFax",    "PrscLicType", "DrLicNo",         "PrscName",     "PrscMdFee",     "Dsbjt",
        "MainSick",   "PrscClCode",  "PrscRef",         "PrscIjCtm",    "PrscPeriod",    "PrscUsage",
        "3"};
    // The eight dispensing fields take indices 25 to 32, in the order the caller gives them.
    row.insert(row.end(), dispensing.begin(), dispensing.end());
    // Indices 33 to 40: dispensing count, component version, reference database version, the
    // vendor code made of AppIssueAdmin and AppIssueCode joined with no separator, the window
    // letter, an empty field, "2" and PrscYN; 25 + 8 + 8 gives the 41 fields.
    for (const std::string& field : {dispensingCount, std::string("20240105"), std::string("R2024.01"),
                                     std::string("AppIssueAdminAppIssueCode"), window, std::string(),
                                     std::string("2"), std::string("PrscYN")})
      row.push_back(field);
    return row;
  }

  FakePrescription m_prescription;
  std::shared_ptr<const CDurCfg> m_saved;
};

TEST_F(RequestRecords, DispensingHeaderRowCarriesAll41FieldsInWireOrder) {
  // Broker on and standard window on with kind "P" give broker "Y" and window "B".
  PublishSettings(/*broker=*/true, /*standardWindow=*/true);
  const std::vector<std::string> expected =
      ExpectedHeaderRow("P", "Y",
                        {"MakerDate", "MakerTime", "MakerIssueAdmin", "MakerAdminName", "MakerTel",
                         "MakerLic", "MakerName", "MakerUsage"},
                        "3", "B");
  EXPECT_EQ(HeaderRow(u"P", 3), expected);
}

TEST_F(RequestRecords, PrescribingHeaderRowLeavesDispensingEmptyAndCountsZero) {
  // Broker off, standard window off and kind "M" give "N", "C", eight empty dispensing fields and
  // a dispensing count of "0" although three medicines were passed.
  PublishSettings(/*broker=*/false, /*standardWindow=*/false);
  const std::vector<std::string> expected =
      ExpectedHeaderRow("M", "N", std::vector<std::string>(8, ""), "0", "C");
  EXPECT_EQ(HeaderRow(u"M", 3), expected);
}

TEST_F(RequestRecords, MedicineCountsFollowTheKind) {
  PublishSettings(false, false);
  struct Case {
    std::u16string kind;
    int medicines;
    const char* prscCount;
    const char* cpmdCount;
  } cases[] = {
      {u"M", 0, "0", "0"},   {u"P", 0, "0", "0"}, {u"P", 12, "12", "12"},
      {u"M", 12, "12", "0"}, {u"m", 2, "2", "2"},  // only an exact "M" keeps the dispensing count at zero
  };
  // Index 24 is the prescription count and 33 the dispensing count; "M" with 12 medicines shows
  // the two differ, while zero medicines give "0" for both kinds.
  for (const auto& c : cases) {
    const auto row = HeaderRow(c.kind, c.medicines);
    ASSERT_EQ(row.size(), 41u);
    // The streamed kind and count name the failing case.
    EXPECT_EQ(row[24], c.prscCount) << plat::Utf16ToUtf8(c.kind) << c.medicines;
    EXPECT_EQ(row[33], c.cpmdCount) << plat::Utf16ToUtf8(c.kind) << c.medicines;
  }
}

TEST_F(RequestRecords, VendorCodeIsBothTextsJoinedAndEmptyWhenBothAre) {
  PublishSettings(false, false);
  m_prescription.Set(PrscField::AppIssueAdmin, u"");
  m_prescription.Set(PrscField::AppIssueCode, u"");
  // Index 36 is the joined vendor code: empty when both texts are empty, and just the code when
  // only AppIssueCode is set.
  EXPECT_EQ(HeaderRow(u"M", 1)[36], "");
  m_prescription.Set(PrscField::AppIssueCode, u"K123");
  EXPECT_EQ(HeaderRow(u"M", 1)[36], "K123");
}

TEST_F(RequestRecords, HangulTravelsAsCp949AndCharactersWithoutAFormAsQuestionMarks) {
  PublishSettings(false, false);
  m_prescription.Set(PrscField::PatNm, u"홍길동");
  m_prescription.Set(PrscField::PrscUsage, u"식후 \u0E01");  // a Thai letter has no CP949 form
  const auto row = HeaderRow(u"M", 1);
  // Index 2 is PatNm, compared as the CP949 bytes of the name rather than as UTF-8.
  EXPECT_EQ(row[2], "\xC8\xAB\xB1\xE6\xB5\xBF");
  // Index 23 is PrscUsage: the Hangul and the space keep their CP949 form and the Thai letter
  // becomes a single '?'.
  EXPECT_EQ(row[23], "\xBD\xC4\xC8\xC4 ?");
}

TEST_F(RequestRecords, FillingKeepsSerialKeyAndCountsAndEmptiesEarlierDispensing) {
  PublishSettings(false, false);
  C점검일반 header;
  m_prescription.Set(PrscField::AdminType, u"P");
  header.FromPrescription(m_prescription);
  // The hand-set key, serial and counts stand for what a stored request already carries; the
  // refill as kind "M" below must leave them as they are.
  header.PRSC_KEY = "000005";
  header.patient.PAT_SERIAL = "002";
  header.prescription.PRSC_MDS_CNT = "7";
  header.dispensing.CPMD_MDS_CNT = "7";
  header.management.LocalMark1 = "Y";

  m_prescription.Set(PrscField::AdminType, u"M");
  header.FromPrescription(m_prescription);
  EXPECT_EQ(header.PRSC_KEY, "000005");
  EXPECT_EQ(header.patient.PAT_SERIAL, "002");
  EXPECT_EQ(header.prescription.PRSC_MDS_CNT, "7");
  EXPECT_EQ(header.dispensing.CPMD_MDS_CNT, "7");
  // The "M" refill empties the dispensing fields that the "P" fill set, while the dispensing count
  // set by hand survives.
  EXPECT_EQ(header.dispensing.CPMD_DD, "");
  EXPECT_EQ(header.dispensing.CPMD_ETC_TXT, "");

  // The local marks never travel.
  CStringArrayA row;
  header.management.ToRow(row);
  EXPECT_EQ(row.GetSize(), 7);
}

TEST_F(RequestRecords, CounterpartFromRequestCopiesTheOwnPrescription) {
  PublishSettings(false, false);
  // For both kinds the counterpart must carry the request's own prescription.
  for (const std::u16string kind : {u"M", u"P"}) {
    m_prescription.Set(PrscField::AdminType, kind);
    C점검일반 header;
    header.FromPrescription(m_prescription);
    C상대처방정보 counterpart;
    // The stale value shows that FromRequest overwrites the dispensing fields, emptying them for
    // kind "M" instead of leaving what was there.
    counterpart.DP_CPMD_PHMC_NM = "stale";
    counterpart.FromRequest(header);
    CStringArrayA row;
    counterpart.ToRow(row);
    const bool p = kind == u"P";
    // Seventeen fields: the kind, nine prescription fields and seven dispensing fields that are
    // empty for "M"; here MakerName comes before MakerLic, the reverse of their order in the
    // header row.
    const std::vector<std::string> expected = {p ? "P" : "M",
                                               "PrscPresDt",
                                               "PrscPresTm",
                                               "MprscIssueAdmin",
                                               "MprscGrantNo",
                                               "PrscAdminName",
                                               "PrscTel",
                                               "PrscFax",
                                               "PrscName",
                                               "DrLicNo",
                                               p ? "MakerDate" : "",
                                               p ? "MakerTime" : "",
                                               p ? "MakerIssueAdmin" : "",
                                               p ? "MakerAdminName" : "",
                                               p ? "MakerTel" : "",
                                               p ? "MakerName" : "",
                                               p ? "MakerLic" : ""};
    EXPECT_EQ(Fields(row), expected);
  }
}

// The inpatient daily check ("N0130").
TEST_F(RequestRecords, DailyCheckSendsTenHeaderFieldsAndNumberedMedicines) {
  m_prescription.Set(PrscField::AdminType, u"P");
  m_prescription.AddMedicine(u"A1");
  m_prescription.AddMedicine(u"B2");

  C점검요청2 request;
  request.medicines.AddTail(std::make_unique<CMediUnit>());  // left over from an earlier fill
  // Only two medicine rows come out below, so filling drops the leftover unit.
  ASSERT_EQ(request.FromPrescription(m_prescription), 0);

  auto header = request.HeaderToItem();
  ASSERT_EQ(header->GetRowCount(), 1);
  // Ten columns: kind, JuminNo, three prescription fields, two Maker fields and the three Org
  // fields.
  EXPECT_EQ(header->GetColumnCount(), 10);
  const std::vector<std::string> expectedHeader = {
      "P",         "JuminNo",         "PrscPresDt",    "MprscIssueAdmin", "MprscGrantNo",
      "MakerDate", "MakerIssueAdmin", "OrgPrscPresDt", "OrgMprscGrantNo", "OrgMrgNo"};
  EXPECT_EQ(Fields(header->GetRow(0)), expectedHeader);

  auto medicines = request.MedicinesToItem();
  ASSERT_EQ(medicines->GetRowCount(), 2);
  // Column 0 numbers the lines from 1 in walk order and column 3 holds the medicine code.
  EXPECT_EQ(medicines->GetColumnCount(), 12);
  EXPECT_EQ(medicines->GetRow(0).GetAt(0), "1");
  EXPECT_EQ(medicines->GetRow(0).GetAt(3), "A1");
  EXPECT_EQ(medicines->GetRow(1).GetAt(0), "2");
  EXPECT_EQ(medicines->GetRow(1).GetAt(3), "B2");

  // The walk leaves the prescription past its last medicine with no current medicine.
  EXPECT_EQ(m_prescription.current(), nullptr);
  // Stepping again after the end still gives null instead of starting over.
  EXPECT_EQ(m_prescription.StepMedicine(), nullptr);
}

TEST_F(RequestRecords, DailyCheckWithoutMedicinesSendsAnEmptySecondTable) {
  C점검요청2 request;
  request.FromPrescription(m_prescription);
  // With no medicines the second table still builds, to a one-byte item rather than an empty
  // string, and the header table keeps its single row even with AdminType unset.
  EXPECT_EQ(request.MedicinesToItem()->Build(), "\x01");
  EXPECT_EQ(request.HeaderToItem()->GetRowCount(), 1);
}

}  // namespace
