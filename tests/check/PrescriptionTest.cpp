/*
 * Exercises the prescription automation object in two ways: through its dispatch interface, where
 * Call and Put resolve members by name in any letter case, and directly through p(). Header fields
 * are texts that are put and read back. Medicines live in a list walked by a cursor:
 * RewindMedicine sets the cursor to the start and NextMedicine moves it on, making the medicine it
 * passes the current one that the medicine getters read. AddMedicine and Validate answer with
 * numeric codes, 0 meaning accepted, and AddMedicine also leaves the matching text in
 * net::g_lastErrorMsg. The last tests cover dispatch ids, the interface description and the server
 * lock each live object holds.
 */
#include "check/objects/Prescription.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "automation/ServerLock.h"
#include "check/objects/QuvaDurClasses.h"
#include "check/records/CheckRequest.h"
#include "net/errors/ErrorCodeTable.h"
#include "platform/text/Text.h"
#include "tests/check/CheckTestSupport.h"

using namespace check;
using automation::ObjectRef;
using automation::Variant;
using automation::VarType;
using core::PrscField;
using tvxtest::Call;
using tvxtest::Put;

namespace {

class PrescriptionTest : public tvxtest::CheckObjectTest {
 protected:
  // The base fixture is set up first. Each test then starts with a fresh object, and tests that
  // need a clean one partway through replace m_object themselves.
  void SetUp() override {
    CheckObjectTest::SetUp();
    m_object = automation::MakeObject<CPrescription>();
  }

  // The static_cast holds because this file only ever makes m_object as a CPrescription.
  CPrescription& p() { return static_cast<CPrescription&>(*m_object); }

  // A medicine the prescription accepts; tests change one argument at a time.
  struct Medicine {
    int32_t type = 3;
    std::u16string code = u"A00000001";
    std::u16string name = u"타이레놀정";
    std::u16string ingredient = u"101010ATB";
    std::u16string ingredientName = u"아세트아미노펜";
    float dose = 1.5f;
    float perDay = 3.0f;
    int32_t days = 7;
    std::u16string claimType = u"A";
    std::u16string hospital = u"1";
    std::u16string usage = u"식후";
  };
  // Passes the eleven fields in AddMedicine's parameter order and returns its code, 0 when the
  // medicine was added.
  int Add(const Medicine& m) {
    return Call(*m_object, u"AddMedicine",
                {m.type, m.code, m.name, m.ingredient, m.ingredientName, m.dose, m.perDay, m.days,
                 m.claimType, m.hospital, m.usage})
        .I4();
  }

  ObjectRef m_object;
};

TEST_F(PrescriptionTest, ANewObjectHasNoMedicineAndReadsItsDefaults) {
  EXPECT_EQ(Call(*m_object, u"PregWmnYN").BStr(), u"N");
  EXPECT_EQ(Call(*m_object, u"JuminNo").BStr(), u"");
  EXPECT_EQ(Call(*m_object, u"CountMedicine").I4(), 0);
  // With no current medicine, text getters answer a fixed message instead of an error, and numeric
  // getters such as DDMqtyFreq and PrscTypeRcp answer 0.
  EXPECT_EQ(Call(*m_object, u"MedcCD").BStr(), u"현재 약품항목이 NULL 입니다.");
  EXPECT_EQ(Call(*m_object, u"IoHsp").BStr(), u"현재 약품항목이 NULL 입니다.");
  EXPECT_EQ(Call(*m_object, u"DDMqtyFreq").R4(), 0.0f);
  EXPECT_EQ(Call(*m_object, u"PrscTypeRcp").I4(), 0);
  EXPECT_FALSE(Call(*m_object, u"NextMedicine").Bool());
}

TEST_F(PrescriptionTest, HeaderPutsAreTrimmedAndReadBackAsPut) {
  // Tabs and U+3000 ideographic spaces at either end are trimmed as well as plain blanks, and the
  // name resolves in lower case too.
  EXPECT_EQ(Put(*m_object, u"JuminNo", Variant(u" \t8001011234567\u3000 ")), automation::kOk);
  EXPECT_EQ(Call(*m_object, u"juminno").BStr(), u"8001011234567");
  // Blanks inside the text are kept, so "홍 길동" keeps its inner space.
  EXPECT_EQ(Put(*m_object, u"PatNm", Variant(u"  홍 길동  ")), automation::kOk);
  EXPECT_EQ(Call(*m_object, u"PATNM").BStr(), u"홍 길동");
  EXPECT_EQ(p().HeaderText(PrscField::PatNm), u"홍 길동");
  // Puts do not validate; the number arrives as text.
  EXPECT_EQ(Put(*m_object, u"OrgMrgNo", Variant(int32_t{42})), automation::kOk);
  EXPECT_EQ(Call(*m_object, u"OrgMrgNo").BStr(), u"42");

  automation::ErrorInfo error;
  // Medicine getters and CountMedicine cannot be put. The put fails with kException, and the error
  // info carries kSetNotSupported.
  EXPECT_EQ(Put(*m_object, u"MedcCD", Variant(u"x"), &error), automation::kException);
  EXPECT_EQ(error.scode, automation::kSetNotSupported);
  EXPECT_EQ(Put(*m_object, u"CountMedicine", Variant(int32_t{1})), automation::kException);
}

// A control byte typed into a header text is kept by the object and goes out as a blank.
TEST_F(PrescriptionTest, ControlBytesReachTheWireAsBlanks) {
  // The object keeps U+0001 and U+0010 as given. Once FromPrescription and HeaderToItem build the
  // request, the parsed message shows them as blanks in column 2 of the first row, in CP949.
  p().SetHeaderText(PrscField::PatNm, u"홍\u0001길\u0010동");
  p().SetHeaderText(PrscField::AdminType, u"M");
  EXPECT_EQ(p().HeaderText(PrscField::PatNm), u"홍\u0001길\u0010동");
  C점검요청 request;
  request.FromPrescription(p());
  auto item = request.HeaderToItem();
  core::CItemMsg parsed;
  parsed.Parse(item->Build());
  EXPECT_EQ(parsed.GetRow(0).GetAt(2), plat::Utf16ToCp949(u"홍 길 동"));
}

TEST_F(PrescriptionTest, AddMedicineRefusesBadArgumentsAndKeepsTheList) {
  // Claim type D depends on the issuing institution, so every case sets it first. The default
  // "12345678" has '3' as its third character and therefore refuses D.
  struct Case {
    const char* what;
    std::function<void(Medicine&)> change;
    int code;
    std::u16string issuer = u"12345678";
  };
  // Types 1 and 8 are refused with 13016, and types 0 and 4 with 13015. Usage is counted in bytes
  // at two per Hangul syllable, so 20 syllables and an "x" make 41.
  const Case cases[] = {
      {"type durPrscSuga", [](Medicine& m) { m.type = 1; }, 13016},
      {"type durPrscJaeRyo", [](Medicine& m) { m.type = 8; }, 13016},
      {"type durPrscNone", [](Medicine& m) { m.type = 0; }, 13015},
      {"type 4", [](Medicine& m) { m.type = 4; }, 13015},
      {"lower-case claim type", [](Medicine& m) { m.claimType = u" a"; }, 13012},
      {"claim type E", [](Medicine& m) { m.claimType = u"E"; }, 13012},
      {"two-character hospital code", [](Medicine& m) { m.hospital = u"01"; }, 13044},
      {"hospital code 5", [](Medicine& m) { m.hospital = u"5"; }, 13044},
      {"usage of 41 bytes", [](Medicine& m) { m.usage = std::u16string(20, u'가') + u"x"; }, 13045},
      {"ingredient code of 8", [](Medicine& m) { m.ingredient = u"10101ATB"; }, 13010},
      {"ingredient name of 201", [](Medicine& m) { m.ingredientName = std::u16string(201, u'가'); }, 13011},
      {"claim type D outside an '8' institution", [](Medicine& m) { m.claimType = u"D"; }, 13049},
      {"claim type D with a short institution code", [](Medicine& m) { m.claimType = u"D"; }, 13049, u"12"},
      {"first refusal wins",
       [](Medicine& m) {
         // The claim type E is checked before hospital code 9, so 13012 comes back, not 13044.
         m.claimType = u"E";
         m.hospital = u"9";
       },
       13012},
  };
  // Each refusal must return its code, leave that code's text in net::g_lastErrorMsg and add
  // nothing to the list.
  for (const Case& c : cases) {
    p().SetHeaderText(PrscField::MprscIssueAdmin, c.issuer);
    Medicine m;
    c.change(m);
    EXPECT_EQ(Add(m), c.code) << c.what;
    EXPECT_EQ(net::g_lastErrorMsg, net::GetErrorText(c.code)) << c.what;
    EXPECT_EQ(p().CountMedicine(), 0) << c.what;
  }

  // The limits themselves are accepted; claim type "D" is accepted with an '8' third or no code.
  const Case accepted[] = {
      {"usage of 40 bytes", [](Medicine& m) { m.usage = std::u16string(20, u'가'); }, 0},
      {"ingredient name of 200", [](Medicine& m) { m.ingredientName = std::u16string(200, u'가'); }, 0},
      {"claim type D at an '8' institution", [](Medicine& m) { m.claimType = u"D"; }, 0, u"12845678"},
      {"claim type D without institution", [](Medicine& m) { m.claimType = u"D"; }, 0, u""},
      {"type durPrscWonRyo", [](Medicine& m) { m.type = 5; }, 0},
  };
  // The accepted cases pile up, so after each one the count must be exactly one more than before.
  // Type 5 is accepted as well as type 3.
  int count = 0;
  for (const Case& c : accepted) {
    p().SetHeaderText(PrscField::MprscIssueAdmin, c.issuer);
    Medicine m;
    c.change(m);
    EXPECT_EQ(Add(m), 0) << c.what;
    EXPECT_EQ(p().CountMedicine(), ++count) << c.what;
  }
  // A successful add overwrites the last error text with the text for code 0.
  EXPECT_EQ(net::g_lastErrorMsg, net::GetErrorText(0));
}

// Text arguments are trimmed when stored, with the same blanks as the header fields. The second
// medicine checks that each getter follows the current medicine, not the first one added.
TEST_F(PrescriptionTest, AddedMedicinesAreTrimmedAndWalkedWithTheCursor) {
  Medicine first;
  first.code = u"  A00000001 ";
  first.name = u" 타이레놀정\t";
  first.ingredient = u"\u3000101010ATB ";
  first.claimType = u" B ";
  first.hospital = u" 2";
  first.usage = u"  식후 30분  ";
  ASSERT_EQ(Add(first), 0);
  Medicine second;
  second.code = u"B00000002";
  second.type = 5;
  second.dose = 0.5f;
  second.days = 3;
  ASSERT_EQ(Add(second), 0);
  EXPECT_EQ(Call(*m_object, u"CountMedicine").I4(), 2);

  // The cursor starts nowhere: nothing until the first rewind.
  EXPECT_FALSE(Call(*m_object, u"NextMedicine").Bool());
  Call(*m_object, u"RewindMedicine");
  EXPECT_EQ(Call(*m_object, u"MedcCD").BStr(),
            u"현재 약품항목이 NULL 입니다.");  // rewinding changes no current
  // The first NextMedicine after a rewind makes the first medicine current.
  ASSERT_TRUE(Call(*m_object, u"NextMedicine").Bool());
  EXPECT_EQ(Call(*m_object, u"medccd").BStr(), u"A00000001");
  EXPECT_EQ(Call(*m_object, u"MedcNM").BStr(), u"타이레놀정");
  EXPECT_EQ(Call(*m_object, u"GnlNMCD").BStr(), u"101010ATB");
  EXPECT_EQ(Call(*m_object, u"GnlNM").BStr(), u"아세트아미노펜");
  // get_Insudmdtype is itself a dispatch name and is read like the other getters.
  EXPECT_EQ(Call(*m_object, u"get_Insudmdtype").BStr(), u"B");
  EXPECT_EQ(Call(*m_object, u"IoHsp").BStr(), u"2");
  // PrscUsage in the dispatch map is a header field, so the medicine's usage is read from the
  // record that CurrentMedicine returns.
  EXPECT_EQ(p().CurrentMedicine()->prscUsg, u"식후 30분");
  EXPECT_EQ(Call(*m_object, u"DDMqtyFreq").R4(), 1.5f);
  EXPECT_EQ(Call(*m_object, u"DDExecFreq").R4(), 3.0f);
  EXPECT_EQ(Call(*m_object, u"MdcnExecFreq").I4(), 7);
  EXPECT_EQ(Call(*m_object, u"PrscTypeRcp").I4(), 3);
  ASSERT_TRUE(Call(*m_object, u"NextMedicine").Bool());
  EXPECT_EQ(Call(*m_object, u"MedcCD").BStr(), u"B00000002");
  EXPECT_EQ(Call(*m_object, u"PrscTypeRcp").I4(), 5);
  EXPECT_EQ(Call(*m_object, u"DDMqtyFreq").R4(), 0.5f);
  // Stepping past the last medicine returns false and clears the current one, so text getters fall
  // back to the message and numeric ones to 0.
  EXPECT_FALSE(Call(*m_object, u"NextMedicine").Bool());
  EXPECT_EQ(Call(*m_object, u"MedcCD").BStr(), u"현재 약품항목이 NULL 입니다.");
  EXPECT_EQ(Call(*m_object, u"MdcnExecFreq").I4(), 0);

  // Building a request walks the same cursor and leaves it at the end.
  C점검요청 request;
  request.FromPrescription(p());
  // Both medicines reach the request although the cursor stood at the end beforehand, so the build
  // starts its walk from the first medicine.
  EXPECT_EQ(request.medicines.GetCount(), 2);
  EXPECT_FALSE(Call(*m_object, u"NextMedicine").Bool());
  Call(*m_object, u"RewindMedicine");
  EXPECT_TRUE(Call(*m_object, u"NextMedicine").Bool());
}

TEST_F(PrescriptionTest, RemovingMedicinesNeverLeavesTheCursorOrCurrentOnAFreedOne) {
  // A00000001 is added twice, so removal by value can be seen to take only the first match.
  for (const char16_t* code : {u"A00000001", u"A00000002", u"A00000001", u"A00000003"}) {
    Medicine m;
    m.code = code;
    ASSERT_EQ(Add(m), 0);
  }
  // Rewinds and walks to list the codes still present. This moves the cursor, so later steps
  // rewind again before relying on it.
  auto codes = [&] {
    std::vector<std::u16string> out;
    Call(*m_object, u"RewindMedicine");
    while (Call(*m_object, u"NextMedicine").Bool())
      out.push_back(Call(*m_object, u"MedcCD").BStr());
    return out;
  };
  const Medicine m;
  // RemoveMedicine takes eight arguments, without claim type, hospital or usage. The names passed
  // differ from the added ones, yet the removal succeeds, so names are not among the compared
  // values.
  auto remove = [&](std::u16string code, float dose) {
    return Call(*m_object, u"RemoveMedicine",
                {m.type, code, u"any name", m.ingredient, u"any", dose, m.perDay, m.days})
        .I4();
  };
  // Only the first match goes; a mismatch in any compared value, or in untrimmed text, removes nothing.
  EXPECT_EQ(remove(u"A00000001", m.dose), 0);
  EXPECT_EQ(codes(), (std::vector<std::u16string>{u"A00000002", u"A00000001", u"A00000003"}));
  // A removal returns 0 whether or not it found a match, so only the list tells the cases apart. A
  // different dose, or a code with a leading blank that RemoveMedicine does not trim, leaves
  // three.
  EXPECT_EQ(remove(u"A00000002", 2.5f), 0);
  EXPECT_EQ(remove(u" A00000002", m.dose), 0);
  EXPECT_EQ(p().CountMedicine(), 3);
  EXPECT_EQ(net::g_lastErrorMsg, net::GetErrorText(0));

  // Remove the current medicine and the one the cursor stands on.
  Call(*m_object, u"RewindMedicine");
  ASSERT_TRUE(Call(*m_object, u"NextMedicine").Bool());  // current A..2, cursor on A..1
  // Removing the current medicine clears current instead of leaving it on the freed record.
  EXPECT_EQ(remove(u"A00000002", m.dose), 0);
  EXPECT_EQ(Call(*m_object, u"MedcCD").BStr(), u"현재 약품항목이 NULL 입니다.");
  EXPECT_EQ(remove(u"A00000001", m.dose), 0);  // the cursor moves on to A..3
  ASSERT_TRUE(Call(*m_object, u"NextMedicine").Bool());
  EXPECT_EQ(Call(*m_object, u"MedcCD").BStr(), u"A00000003");

  // ClearMedicine empties the list and clears both current and cursor, so NextMedicine has nothing
  // to give even without a rewind.
  EXPECT_EQ(Call(*m_object, u"ClearMedicine").I4(), 0);
  EXPECT_EQ(Call(*m_object, u"CountMedicine").I4(), 0);
  EXPECT_EQ(Call(*m_object, u"MedcCD").BStr(), u"현재 약품항목이 NULL 입니다.");
  EXPECT_FALSE(Call(*m_object, u"NextMedicine").Bool());
}

// Ids 1 to 57 follow the order of names, each name also resolves when lower-cased, and an unknown
// name gets kUnknownDispId.
TEST_F(PrescriptionTest, DispatchIdsAreTheInterfacesAndTheTypeLibrarySpellsSomeNamesItsOwnWay) {
  const std::u16string names[] = {
      u"AddMedicine",     u"RemoveMedicine", u"NextMedicine",    u"ClearMedicine",   u"RewindMedicine",
      u"CountMedicine",   u"JuminNo",        u"PrscAdminName",   u"MprscIssueAdmin", u"MprscGrantNo",
      u"MakerClCode",     u"DrLicNo",        u"AppIssueAdmin",   u"AdminType",       u"PrscPresDt",
      u"PrscPresTm",      u"InsurerType",    u"MakerUsage",      u"Dsbjt",           u"MainSick",
      u"PregWmnYN",       u"PatNm",          u"PatTelNo",        u"PrscYN",          u"PrscTypeRcp",
      u"MedcCD",          u"MedcNM",         u"GnlNMCD",         u"GnlNM",           u"DDMqtyFreq",
      u"DDExecFreq",      u"MdcnExecFreq",   u"get_Insudmdtype", u"PrscTel",         u"PrscFax",
      u"PrscLicType",     u"PrscName",       u"PrscMdFee",       u"PrscClCode",      u"PrscRef",
      u"PrscIjCtm",       u"PrscPeriod",     u"PrscUsage",       u"MakerDate",       u"MakerTime",
      u"MakerIssueAdmin", u"MakerTel",       u"MakerLic",        u"MakerName",       u"MakerAdminName",
      u"IoHsp",           u"ChkPwCtdDrug",   u"AppIssueCode",    u"CheckAgeLimit",   u"OrgPrscPresDt",
      u"OrgMprscGrantNo", u"OrgMrgNo"};
  for (int id = 1; id <= 57; ++id) {
    const std::u16string& name = names[id - 1];
    EXPECT_EQ(CPrescription::Map().Resolve(name), id) << plat::Utf16ToUtf8(name);
    EXPECT_EQ(CPrescription::Map().Resolve(plat::Utf8ToUtf16(plat::AsciiLower(plat::Utf16ToUtf8(name)))), id);
  }
  EXPECT_EQ(CPrescription::Map().Resolve(u"medcNMx"), automation::kUnknownDispId);

  // The description spells some members differently from the names that resolve: id 10 is
  // mprscGrantNo, 33 is insudmdtype and 51 is ioHsp.
  const automation::InterfaceDescription iface = CPrescription::Describe();
  EXPECT_EQ(iface.name, u"IQUVAPrescription");
  EXPECT_EQ(iface.iid.ToString(), u"{DCAD8E6F-DC73-4F2A-8CBB-C17A90A5CCDA}");
  // Returns a default MemberDescription when no member has the id, so a missing id shows up as a
  // failed comparison on its fields.
  auto described = [&](automation::DispId id) {
    for (const auto& member : iface.members)
      if (member.id == id)
        return member;
    return automation::MemberDescription{};
  };
  EXPECT_EQ(described(10).name, u"mprscGrantNo");
  EXPECT_EQ(described(33).name, u"insudmdtype");
  EXPECT_EQ(described(51).name, u"ioHsp");
  // PrscTypeRcp's result and AddMedicine's first parameter are both typed PrscType. AddMedicine
  // has 11 parameters and RemoveMedicine 8, matching the Add and remove helpers above.
  EXPECT_EQ(described(25).resultTypeName, u"PrscType");
  EXPECT_EQ(described(1).params.at(0).typeName, u"PrscType");
  EXPECT_EQ(described(1).params.size(), 11u);
  EXPECT_EQ(described(2).params.size(), 8u);
}

// Each object the registry makes adds one to the server lock count, and each release takes one
// away. The count is measured against its value at the start.
TEST_F(PrescriptionTest, ObjectsHoldTheServerWhileTheyLiveAndAreMadeByProgId) {
  automation::ClassRegistry registry;
  RegisterQuvaDurClasses(registry);
  const int before = automation::ServerLock::Count();
  ObjectRef made;
  // The class is found by its lower-case ProgID.
  ASSERT_EQ(registry.Create(u"quvadur.prescription", made), automation::kOk);
  EXPECT_NE(dynamic_cast<CPrescription*>(made.get()), nullptr);
  EXPECT_EQ(automation::ServerLock::Count(), before + 1);
  ObjectRef byClsid;
  // The same class is also found by its CLSID, written without braces.
  ASSERT_EQ(registry.Create(u"661448FB-E613-4CAD-80DD-07D845B5C696", byClsid), automation::kOk);
  EXPECT_EQ(automation::ServerLock::Count(), before + 2);
  made.reset();
  byClsid.reset();
  EXPECT_EQ(automation::ServerLock::Count(), before);
}

// Validation: one row per rule, with what the relaxing class codes "03" and "04" make of it.
class PrescriptionValidationTest : public PrescriptionTest {
 protected:
  // Sets every header field to a value Validate accepts, with AdminType "P" and the dispensing
  // details filled in. A case's single change then decides the result, and the class code is the
  // only thing that varies.
  void FillValid(const char16_t* classCode) {
    const std::pair<PrscField, std::u16string> values[] = {
        {PrscField::AdminType, u"P"},
        {PrscField::JuminNo, u"8001011234567"},
        {PrscField::PatNm, u"홍길동"},
        {PrscField::InsurerType, u"04"},
        {PrscField::PregWmnYN, u"N"},
        {PrscField::PrscPresDt, u"20240105"},
        {PrscField::MprscIssueAdmin, u"12345678"},
        {PrscField::MprscGrantNo, u"2024010500001"},
        {PrscField::PrscAdminName, u"서울의원"},
        {PrscField::PrscTel, u"02-123-4567"},
        {PrscField::PrscFax, u"02-123-4568"},
        {PrscField::DrLicNo, u"54321"},
        {PrscField::PrscName, u"김의사"},
        {PrscField::PrscMdFee, u""},
        {PrscField::Dsbjt, u"01"},
        {PrscField::MainSick, u"J00"},
        {PrscField::PrscClCode, classCode},
        {PrscField::PrscRef, u""},
        {PrscField::PrscIjCtm, u""},
        {PrscField::PrscPeriod, u"3"},
        {PrscField::PrscUsage, u""},
        {PrscField::MakerDate, u"20240106"},
        {PrscField::MakerIssueAdmin, u"87654321"},
        {PrscField::MakerAdminName, u"행복약국"},
        {PrscField::MakerTel, u"031-1"},
        {PrscField::MakerLic, u"11111"},
        {PrscField::MakerName, u"이약사"},
        {PrscField::MakerUsage, u""},
        {PrscField::AppIssueAdmin, u"VENDOR01"},
        {PrscField::AppIssueCode, u""},
    };
    for (const auto& [field, value] : values)
      p().SetHeaderText(field, value);
  }
};

TEST_F(PrescriptionValidationTest, EveryRuleInOrderWithItsRelaxedTwin) {
  using F = PrscField;
  // Builds a change that sets one field. The field and value are captured by copy because the
  // returned function is called after set returns.
  auto set = [](F field, std::u16string value) {
    return [field, value](CPrescription& p) {
      p.SetHeaderText(field, value);
    };
  };
  struct Case {
    const char* rule;
    std::function<void(CPrescription&)> change;
    int code;     // with class code "01"
    int relaxed;  // with "03" and with "04"
  };
  const std::u16string n21(21, u'가'), n201(201, u'가');
  // Of these cases, class codes "03" and "04" relax only the missing date, the four-digit
  // institution code, the institution name, the telephone, the licence and the prescriber. Letters
  // in the institution code are refused under every class. A certification code of 29 characters
  // is refused and one of 30 passes.
  const Case cases[] = {
      {"valid", [](CPrescription&) {}, 0, 0},
      {"1 lower-case kind", set(F::AdminType, u"m"), 13019, 13019},
      {"2 resident number of 12", set(F::JuminNo, u"800101123456"), 13000, 13000},
      {"2 letter in resident number", set(F::JuminNo, u"80010112345x7"), 13000, 13000},
      {"3 no patient name", set(F::PatNm, u""), 13007, 13007},
      {"4 insurer 12", set(F::InsurerType, u"12"), 13052, 13052},
      {"4 insurer 13", set(F::InsurerType, u"13"), 13004, 13004},
      {"4 insurer 11", set(F::InsurerType, u"11"), 0, 0},
      {"5 pregnancy X", set(F::PregWmnYN, u"X"), 13021, 13021},
      {"5 pregnancy empty", set(F::PregWmnYN, u""), 0, 0},
      {"6 month 13", set(F::PrscPresDt, u"20241301"), 13022, 13022},
      {"6 seven digits", set(F::PrscPresDt, u"2024010"), 13022, 13022},
      {"6 no prescription date", set(F::PrscPresDt, u""), 13022, 0},
      {"7 four-digit institution", set(F::MprscIssueAdmin, u"1234"), 13001, 0},
      {"7 letters in institution", set(F::MprscIssueAdmin, u"12ab"), 13001, 13001},
      {"8 grant number of 12", set(F::MprscGrantNo, u"202401050000"), 13002, 13002},
      {"9 no institution name", set(F::PrscAdminName, u""), 13024, 0},
      {"9 institution name of 51", set(F::PrscAdminName, std::u16string(51, u'가')), 13024, 0},
      {"10 telephone of 21", set(F::PrscTel, n21), 13025, 0},
      {"11 fax of 21", set(F::PrscFax, n21), 13026, 13026},
      {"12 no licence", set(F::DrLicNo, u""), 13003, 0},
      {"12 licence of 7", set(F::DrLicNo, u"1234567"), 13003, 0},
      {"13 no prescriber", set(F::PrscName, u""), 13028, 0},
      {"14 special code of 3", set(F::PrscMdFee, u"V12"), 13029, 13029},
      {"14 special code of 4", set(F::PrscMdFee, u"V123"), 0, 0},
      {"15 department of 3", set(F::Dsbjt, u"123"), 13005, 13005},
      {"16 diagnosis of 7", set(F::MainSick, u"J000000"), 13006, 13006},
      {"17 class code of 3", set(F::PrscClCode, u"031"), 13030, 13030},
      {"18 remarks of 201", set(F::PrscRef, n201), 13031, 13031},
      {"19 injection details of 201", set(F::PrscIjCtm, n201), 13032, 13032},
      {"20 validity of 3", set(F::PrscPeriod, u"100"), 13033, 13033},
      {"21 usage of 201", set(F::PrscUsage, n201), 13034, 13034},
      {"22 no such dispensing date", set(F::MakerDate, u"20240230"), 13035, 13035},
      {"22 prescribing side ignores the dispensing date",
       [](CPrescription& p) {
         // With AdminType "M", the dispensing date, institution and pharmacy name are not checked,
         // so these bad values still give 0.
         p.SetHeaderText(F::AdminType, u"M");
         p.SetHeaderText(F::MakerDate, u"x");
         p.SetHeaderText(F::MakerIssueAdmin, u"");
         p.SetHeaderText(F::MakerAdminName, u"");
       },
       0, 0},
      {"23 no dispensing institution", set(F::MakerIssueAdmin, u""), 13037, 13037},
      {"24 no pharmacy name", set(F::MakerAdminName, u""), 13038, 13038},
      {"24 no pharmacy telephone", set(F::MakerTel, u""), 13039, 13039},
      {"24 pharmacist licence of 7", set(F::MakerLic, u"1234567"), 13040, 13040},
      {"24 pharmacist name of 21", set(F::MakerName, n21), 13041, 13041},
      {"24 remarks of 41", set(F::MakerUsage, std::u16string(41, u'가')), 13042, 13042},
      {"25 vendor code of 7", set(F::AppIssueAdmin, u"VENDOR1"), 13043, 13043},
      {"26 certification code of 29", set(F::AppIssueCode, std::u16string(29, u'C')), 13046, 13046},
      {"26 certification code of 30", set(F::AppIssueCode, std::u16string(30, u'C')), 0, 0},
      {"27 drug code of 5",
       [](CPrescription& p) {
         p.SetHeaderText(F::MprscIssueAdmin, u"12345678");
         // AddMedicine's return is ignored here, and Validate is what refuses the five-character
         // drug code.
         p.AddMedicine(3, u"A0001", u"약", u"101010ATB", u"성분", 1, 1, 1, u"A", u"1", u"");
       },
       13008, 13008},
      {"27 drug name of 401",
       [](CPrescription& p) {
         p.AddMedicine(3, u"A00000001", std::u16string(401, u'가'), u"101010ATB", u"성분", 1, 1, 1, u"A",
                       u"1", u"");
       },
       13009, 13009},
      {"first failure wins",
       [](CPrescription& p) {
         // Insurer 13 fails rule 4 before the empty vendor code reaches rule 25, so 13004 comes
         // back.
         p.SetHeaderText(F::InsurerType, u"13");
         p.SetHeaderText(F::AppIssueAdmin, u"");
       },
       13004, 13004},
  };
  for (const Case& c : cases) {
    for (const char16_t* classCode : {u"01", u"03", u"04"}) {
      // A fresh object for every case and class code keeps one run's change from carrying over
      // into the next.
      m_object = automation::MakeObject<CPrescription>();
      FillValid(classCode);
      c.change(p());
      const int expected = std::u16string(classCode) == u"01" ? c.code : c.relaxed;
      EXPECT_EQ(p().Validate(), expected) << c.rule << " with class code " << plat::Utf16ToUtf8(classCode);
    }
  }
}

TEST_F(PrescriptionValidationTest, EdgesOfTheRules) {
  // A long patient name is cut, not refused.
  FillValid(u"01");
  // Validate cuts the 25-syllable name to 20 and still returns 0. The getter then reads the cut
  // text back.
  p().SetHeaderText(PrscField::PatNm, std::u16string(25, u'가'));
  EXPECT_EQ(p().Validate(), 0);
  EXPECT_EQ(Call(*m_object, u"PatNm").BStr(), std::u16string(20, u'가'));

  // Class code "07" sends medicines of any code; the walk then does not move the cursor.
  p().AddMedicine(3, u"A0001", u"약", u"101010ATB", u"성분", 1, 1, 1, u"A", u"1", u"");
  p().SetHeaderText(PrscField::PrscClCode, u"07");
  EXPECT_EQ(p().Validate(), 0);
  p().SetHeaderText(PrscField::PrscClCode, u"01");
  // Under class code "01" the same five-character drug code is refused with 13008.
  EXPECT_EQ(p().Validate(), 13008);

  // The medicine walk leaves the cursor at the end and the current medicine where it was.
  m_object = automation::MakeObject<CPrescription>();
  FillValid(u"01");
  for (int i = 0; i < 2; ++i)
    p().AddMedicine(3, u"A00000001", u"약", u"101010ATB", u"성분", 1, 1, 1, u"A", u"1", u"");
  p().RewindMedicine();
  ASSERT_TRUE(p().NextMedicine());
  const core::C처방약품* current = p().CurrentMedicine();
  EXPECT_EQ(p().Validate(), 0);
  EXPECT_EQ(p().CurrentMedicine(), current);
  EXPECT_FALSE(p().NextMedicine());

  // A dispensing prescription with a valid date but no dispensing institution fails there.
  p().SetHeaderText(PrscField::MakerIssueAdmin, u"");
  EXPECT_EQ(p().Validate(), 13037);
}

}  // namespace
