/*
 * Implements an automation object that holds a prescription header of trimmed text fields and a
 * list of medicines with a current-medicine cursor. BuildMap turns interface ids into header
 * properties, medicine methods and read-only properties of the current medicine. Each entry casts
 * the called object back with Self. Callers add medicines through AddMedicine, which checks and
 * trims them, then walk the list with RewindMedicine followed by NextMedicine, reading the current
 * medicine's properties at each step. RemoveMedicine and ClearMedicine drop the cursor when they
 * remove its medicine, and construction and final release take g_csPrescription.
 */
#include "check/objects/Prescription.h"

#include <functional>
#include <memory>

#include "check/engine/PrescriptionQueries.h"
#include "check/objects/DebugLog.h"
#include "check/objects/ObjectLocks.h"
#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/text/WhiteSpace.h"
#include "net/errors/ErrorCodeTable.h"
#include "platform/text/Text.h"

namespace check {

namespace {

using automation::AutomationObject;
using automation::DispatchArgs;
using automation::DispatchEntry;
using automation::DispatchMap;
using automation::DispId;
using automation::Variant;
using automation::VarType;
using core::PrscField;

// tagPrscType values that AddMedicine accepts or names.
constexpr int32_t kPrscSuga = 1;
// AddMedicine refuses kPrscSuga and kPrscJaeRyo with kBadPrscType, and any value other than
// kPrscYakga or kPrscWonRyo with kBadClassCode.
constexpr int32_t kPrscYakga = 3;
constexpr int32_t kPrscWonRyo = 5;
constexpr int32_t kPrscJaeRyo = 8;

// No type check is made: every entry assumes the called object is a CPrescription.
CPrescription& Self(AutomationObject& object) {
  return static_cast<CPrescription&>(object);
}

// Writes go through SetHeaderText, so a value of u" N " is stored and later read as u"N".
void AddHeaderProperty(DispatchMap& map, DispId id, const char16_t* name, PrscField field) {
  DispatchEntry entry;
  entry.name = name;
  entry.id = id;
  entry.kind = DispatchEntry::Kind::Property;
  entry.result = VarType::BStr;
  entry.call = [field](AutomationObject& o, DispatchArgs&) {
    return Variant(Self(o).HeaderText(field));
  };
  entry.put = [field](AutomationObject& o, DispatchArgs&, const Variant& value) {
    Self(o).SetHeaderText(field, value.BStr());
  };
  map.Add(std::move(entry));
}

// A read-only property of the current medicine; without one, text reads the fixed text and numbers 0.
void AddMedicineProperty(DispatchMap& map, DispId id, const char16_t* name, VarType type,
                         std::function<Variant(const core::C처방약품&)> read) {
  // There is no put, so these properties are read-only. Without a current medicine, R4 reads 0.0f
  // and any other non-text type reads an int 0.
  DispatchEntry entry;
  entry.name = name;
  entry.id = id;
  entry.kind = DispatchEntry::Kind::Property;
  entry.result = type;
  entry.call = [type, read = std::move(read)](AutomationObject& o, DispatchArgs&) {
    const core::C처방약품* medicine = Self(o).CurrentMedicine();
    if (medicine)
      return read(*medicine);
    if (type == VarType::BStr)
      return Variant(CPrescription::kNoMedicineText);
    return type == VarType::R4 ? Variant(0.0f) : Variant(int32_t{0});
  };
  map.Add(std::move(entry));
}

void AddMethod(DispatchMap& map, DispId id, const char16_t* name, std::vector<automation::ParamSpec> params,
               VarType result, DispatchEntry::Call call) {
  DispatchEntry entry;
  entry.name = name;
  entry.id = id;
  entry.kind = DispatchEntry::Kind::Method;
  entry.params = std::move(params);
  entry.result = result;
  entry.call = std::move(call);
  map.Add(std::move(entry));
}

struct HeaderProperty {
  DispId id;
  const char16_t* name;
  PrscField field;
};

// Header properties up to the current medicine's, then the rest; ids are the interface's.
constexpr HeaderProperty kFirstHeaders[] = {
    {7, u"JuminNo", PrscField::JuminNo},
    {8, u"PrscAdminName", PrscField::PrscAdminName},
    {9, u"MprscIssueAdmin", PrscField::MprscIssueAdmin},
    {10, u"MprscGrantNo", PrscField::MprscGrantNo},
    {11, u"MakerClCode", PrscField::MakerClCode},
    {12, u"DrLicNo", PrscField::DrLicNo},
    {13, u"AppIssueAdmin", PrscField::AppIssueAdmin},
    {14, u"AdminType", PrscField::AdminType},
    {15, u"PrscPresDt", PrscField::PrscPresDt},
    {16, u"PrscPresTm", PrscField::PrscPresTm},
    {17, u"InsurerType", PrscField::InsurerType},
    {18, u"MakerUsage", PrscField::MakerUsage},
    {19, u"Dsbjt", PrscField::Dsbjt},
    {20, u"MainSick", PrscField::MainSick},
    {21, u"PregWmnYN", PrscField::PregWmnYN},
    {22, u"PatNm", PrscField::PatNm},
    {23, u"PatTelNo", PrscField::PatTelNo},
    {24, u"PrscYN", PrscField::PrscYN},
};

constexpr HeaderProperty kLaterHeaders[] = {
    {34, u"PrscTel", PrscField::PrscTel},
    {35, u"PrscFax", PrscField::PrscFax},
    {36, u"PrscLicType", PrscField::PrscLicType},
    {37, u"PrscName", PrscField::PrscName},
    {38, u"PrscMdFee", PrscField::PrscMdFee},
    {39, u"PrscClCode", PrscField::PrscClCode},
    {40, u"PrscRef", PrscField::PrscRef},
    {41, u"PrscIjCtm", PrscField::PrscIjCtm},
    {42, u"PrscPeriod", PrscField::PrscPeriod},
    {43, u"PrscUsage", PrscField::PrscUsage},
    {44, u"MakerDate", PrscField::MakerDate},
    {45, u"MakerTime", PrscField::MakerTime},
    {46, u"MakerIssueAdmin", PrscField::MakerIssueAdmin},
    {47, u"MakerTel", PrscField::MakerTel},
    {48, u"MakerLic", PrscField::MakerLic},
    {49, u"MakerName", PrscField::MakerName},
    {50, u"MakerAdminName", PrscField::MakerAdminName},
};

DispatchMap BuildMap() {
  using P = automation::ParamSpec;
  // There are eleven parameters in AddMedicine's order. RemoveMedicine takes the first eight, from
  // PrscType to mdcnExecFreq.
  const std::vector<P> medicineParams = {
      {VarType::I4, false, u"PrscType"},      {VarType::BStr, false, u"medcCD"},
      {VarType::BStr, false, u"medcNM"},      {VarType::BStr, false, u"GnlNMCD"},
      {VarType::BStr, false, u"gnlNM"},       {VarType::R4, false, u"ddMqtyFreq"},
      {VarType::R4, false, u"ddExecFreq"},    {VarType::I4, false, u"mdcnExecFreq"},
      {VarType::BStr, false, u"insudmdtype"}, {VarType::BStr, false, u"ioHsp"},
      {VarType::BStr, false, u"prscUsg"}};

  DispatchMap m;
  AddMethod(m, 1, u"AddMedicine", medicineParams, VarType::I4, [](AutomationObject& o, DispatchArgs& a) {
    return Variant(
        static_cast<int32_t>(Self(o).AddMedicine(a.I4(0), a.BStr(1), a.BStr(2), a.BStr(3), a.BStr(4), a.R4(5),
                                                 a.R4(6), a.I4(7), a.BStr(8), a.BStr(9), a.BStr(10))));
  });
  AddMethod(m, 2, u"RemoveMedicine", {medicineParams.begin(), medicineParams.begin() + 8}, VarType::I4,
            [](AutomationObject& o, DispatchArgs& a) {
              return Variant(static_cast<int32_t>(Self(o).RemoveMedicine(
                  a.I4(0), a.BStr(1), a.BStr(2), a.BStr(3), a.BStr(4), a.R4(5), a.R4(6), a.I4(7))));
            });
  AddMethod(m, 3, u"NextMedicine", {}, VarType::Bool,
            [](AutomationObject& o, DispatchArgs&) { return Variant(Self(o).NextMedicine()); });
  AddMethod(m, 4, u"ClearMedicine", {}, VarType::I4, [](AutomationObject& o, DispatchArgs&) {
    return Variant(static_cast<int32_t>(Self(o).ClearMedicine()));
  });
  AddMethod(m, 5, u"RewindMedicine", {}, VarType::Empty, [](AutomationObject& o, DispatchArgs&) {
    Self(o).RewindMedicine();
    return Variant();
  });
  // CountMedicine is a get-only property built here because it is neither a header field nor a
  // property of the current medicine.
  DispatchEntry count;
  count.name = u"CountMedicine";
  count.id = 6;
  count.kind = DispatchEntry::Kind::Property;
  count.result = VarType::I4;
  count.call = [](AutomationObject& o, DispatchArgs&) {
    return Variant(static_cast<int32_t>(Self(o).CountMedicine()));
  };
  m.Add(std::move(count));

  for (const HeaderProperty& h : kFirstHeaders)
    AddHeaderProperty(m, h.id, h.name, h.field);

  using M = core::C처방약품;
  // Ids 25 to 33 read the current medicine, so a caller steps with NextMedicine before reading
  // them.
  AddMedicineProperty(m, 25, u"PrscTypeRcp", VarType::I4, [](const M& d) { return Variant(d.PrscType); });
  AddMedicineProperty(m, 26, u"MedcCD", VarType::BStr, [](const M& d) { return Variant(d.medcCD); });
  AddMedicineProperty(m, 27, u"MedcNM", VarType::BStr, [](const M& d) { return Variant(d.medcNM); });
  AddMedicineProperty(m, 28, u"GnlNMCD", VarType::BStr, [](const M& d) { return Variant(d.GnlNMCD); });
  AddMedicineProperty(m, 29, u"GnlNM", VarType::BStr, [](const M& d) { return Variant(d.gnlNM); });
  AddMedicineProperty(m, 30, u"DDMqtyFreq", VarType::R4, [](const M& d) { return Variant(d.ddMqtyFreq); });
  AddMedicineProperty(m, 31, u"DDExecFreq", VarType::R4, [](const M& d) { return Variant(d.ddExecFreq); });
  AddMedicineProperty(m, 32, u"MdcnExecFreq", VarType::I4,
                      [](const M& d) { return Variant(d.mdcnExecFreq); });
  // Describe publishes this member under the spelling insudmdtype.
  AddMedicineProperty(m, 33, u"get_Insudmdtype", VarType::BStr,
                      [](const M& d) { return Variant(d.insudmdtype); });

  for (const HeaderProperty& h : kLaterHeaders)
    AddHeaderProperty(m, h.id, h.name, h.field);
  // Id 51 is a medicine property placed after the later header fields, and ids 53 and 55 to 57 are
  // header fields outside both tables.
  AddMedicineProperty(m, 51, u"IoHsp", VarType::BStr, [](const M& d) { return Variant(d.ioHsp); });
  // 52 and 54: questions about one drug to the local reference database; the object's own header and
  // medicines are not used.
  AddMethod(m, 52, u"ChkPwCtdDrug", {{VarType::BStr, false, u"GnlNMCD"}, {VarType::BStr, false, u"chkDate"}},
            VarType::I4, [](AutomationObject&, DispatchArgs& a) {
              return Variant(static_cast<int32_t>(check::ChkPwCtdDrug(a.BStr(0), a.BStr(1))));
            });
  AddHeaderProperty(m, 53, u"AppIssueCode", PrscField::AppIssueCode);
  AddMethod(m, 54, u"CheckAgeLimit",
            {{VarType::BStr, false, u"JuminNo"},
             {VarType::BStr, false, u"IssueDate"},
             {VarType::BStr, false, u"GnlCode"},
             {VarType::BStr, false, u"MedCode"}},
            VarType::I4, [](AutomationObject&, DispatchArgs& a) {
              return Variant(
                  static_cast<int32_t>(check::CheckAgeLimit(a.BStr(0), a.BStr(1), a.BStr(2), a.BStr(3))));
            });
  AddHeaderProperty(m, 55, u"OrgPrscPresDt", PrscField::OrgPrscPresDt);
  AddHeaderProperty(m, 56, u"OrgMprscGrantNo", PrscField::OrgMprscGrantNo);
  AddHeaderProperty(m, 57, u"OrgMrgNo", PrscField::OrgMrgNo);
  return m;
}

// The comparison is exact, so an empty or untrimmed value never matches.
bool IsOneOf(const std::string& value, std::initializer_list<const char*> allowed) {
  for (const char* a : allowed) {
    if (value == a)
      return true;
  }
  return false;
}

}  // namespace

// PregWmnYN starts as "N" until a caller sets it.
CPrescription::CPrescription() {
  std::lock_guard lock(g_csPrescription);
  Header(PrscField::PregWmnYN) = u"N";
}

CPrescription::~CPrescription() {
  m_medicines.RemoveAll();
  m_current = nullptr;
}

// Text counts 2 bytes per UTF-16 code unit, so a header field of u"N" adds 2. Each medicine adds
// its object size plus the characters of its seven text fields.
uint64_t CPrescription::HeldBytes() const {
  auto text = [](const std::u16string& s) {
    return static_cast<uint64_t>(s.size() * sizeof(char16_t));
  };
  uint64_t bytes = 0;
  for (const std::u16string& field : m_header)
    bytes += text(field);
  for (auto pos = m_medicines.GetHeadPosition(); pos;) {
    const core::C처방약품& m = *m_medicines.GetNext(pos);
    bytes += sizeof(m) + text(m.medcCD) + text(m.medcNM) + text(m.GnlNMCD) + text(m.gnlNM) +
             text(m.insudmdtype) + text(m.ioHsp) + text(m.prscUsg);
  }
  return bytes;
}

// The medicines are released and the cursor cleared before the base class's final release.
void CPrescription::OnFinalRelease() {
  LogDebug("***** CPrescription::OnFinalRelease()");
  // Held until the destructor has released the server lock.
  std::lock_guard lock(g_csPrescription);
  m_medicines.RemoveAll();
  m_current = nullptr;
  AutomationObject::OnFinalRelease();
}

automation::Guid CPrescription::Clsid() {
  return automation::Guid::FromText(u"{661448FB-E613-4CAD-80DD-07D845B5C696}");
}

automation::Guid CPrescription::Iid() {
  return automation::Guid::FromText(u"{DCAD8E6F-DC73-4F2A-8CBB-C17A90A5CCDA}");
}

// The map is built once, on the first call; a function-local static is initialised once even when
// several threads call.
const DispatchMap& CPrescription::Map() {
  static const DispatchMap map = BuildMap();
  return map;
}

// The members with the listed ids are renamed to the listed spellings, so id 10 appears as
// mprscGrantNo and id 33 as insudmdtype. The result of id 25 and the first parameter of ids 1 and
// 2 are described as PrscType.
automation::InterfaceDescription CPrescription::Describe() {
  automation::InterfaceDescription iface =
      automation::DescribeDispatchMap(u"IQUVAPrescription", Iid(), Map());
  struct {
    DispId id;
    const char16_t* spelling;
  } const kSpellings[] = {{10, u"mprscGrantNo"}, {26, u"medcCD"},      {27, u"medcNM"},
                          {29, u"gnlNM"},        {30, u"ddMqtyFreq"},  {31, u"ddExecFreq"},
                          {32, u"mdcnExecFreq"}, {33, u"insudmdtype"}, {51, u"ioHsp"}};
  for (automation::MemberDescription& member : iface.members) {
    for (const auto& s : kSpellings) {
      if (member.id == s.id)
        member.name = s.spelling;
    }
    if (member.id == 25)
      member.resultTypeName = u"PrscType";
    if (member.id == 1 || member.id == 2)
      member.params[0].typeName = u"PrscType";
  }
  return iface;
}

void CPrescription::RegisterIn(automation::ClassRegistry& registry) {
  // Each creation through the registry makes a new, separate CPrescription.
  registry.Register({ProgId(), Clsid(), [] {
                       return automation::MakeObject<CPrescription>();
                     }});
}

std::u16string CPrescription::HeaderText(PrscField field) const {
  return Header(field);
}

// All header writes are trimmed, both from the interface and from the check code, such as
// DoReport's PrscYN.
void CPrescription::SetHeaderText(PrscField field, std::u16string_view value) {
  Header(field) = core::TrimWide(value);
}

// Only the list is rewound, and m_current keeps its medicine until the next NextMedicine.
void CPrescription::RewindMedicine() {
  LogDebug("***** RewindMedicine() start");
  m_medicines.Rewind();
  LogDebug("***** RewindMedicine() end");
}

// The result is null once the list is exhausted.
core::C처방약품* CPrescription::StepMedicine() {
  NextMedicine();
  return m_current;
}

// At the end of the list m_current becomes null, so the medicine properties fall back to their
// fixed values.
bool CPrescription::NextMedicine() {
  m_current = m_medicines.Next();
  return m_current != nullptr;
}

// The tests run in order and the first failing one is logged, recorded and returned. The type is
// tested first, then claim type, in/out code, usage length of at most 40, a 9-unit ingredient code
// and an ingredient name of at most 200 units. The claim and the in/out code are tested after
// conversion to CP949 and trimming.
int CPrescription::AddMedicine(int32_t prscType, std::u16string_view medcCD, std::u16string_view medcNM,
                               std::u16string_view gnlNMCD, std::u16string_view gnlNM, float ddMqtyFreq,
                               float ddExecFreq, int32_t mdcnExecFreq, std::u16string_view insudmdtype,
                               std::u16string_view ioHsp, std::u16string_view prscUsg) {
  LogDebug("***** AddMedicine() start");
  auto refuse = [](int code) {
    core::g_durLogger.Log("[ERR]- AddMedicine", nullptr, core::LOG_ERROR);
    return net::SetLastErrorMsg(code);
  };
  if (prscType == kPrscSuga || prscType == kPrscJaeRyo)
    return refuse(core::rc::kBadPrscType);
  if (prscType != kPrscYakga && prscType != kPrscWonRyo)
    return refuse(core::rc::kBadClassCode);

  std::u16string code = core::TrimWide(medcCD);
  std::u16string ingredient = core::TrimWide(gnlNMCD);
  std::u16string ingredientName = core::TrimWide(gnlNM);
  const std::string claimType = core::TrimNarrow(plat::Utf16ToCp949(insudmdtype));
  const std::string hospital = core::TrimNarrow(plat::Utf16ToCp949(ioHsp));
  const std::string usage = core::TrimNarrow(plat::Utf16ToCp949(prscUsg));

  if (!IsOneOf(claimType, {"A", "B", "C", "D"}))
    return refuse(core::rc::kBadClaimKind);
  if (!IsOneOf(hospital, {"1", "2", "3", "4"}))
    return refuse(core::rc::kBadInOutCode);
  if (usage.size() > 40)
    return refuse(core::rc::kDosageTooLong);
  if (ingredient.size() != 9)
    return refuse(core::rc::kBadIngredientCode);
  if (ingredientName.size() > 200)
    return refuse(core::rc::kBadIngredientName);
  // Claim type "D" only for institutions whose code has an '8' in third place.
  const std::u16string& issuer = Header(PrscField::MprscIssueAdmin);
  // The test uses the issuer already in the header, so it applies only when MprscIssueAdmin is set
  // before the medicines. With "12345678" a "D" claim is refused, "12845678" passes, and an empty
  // issuer lets any claim pass.
  if (!issuer.empty() && (issuer.size() < 3 || issuer[2] != u'8') && claimType == "D")
    return refuse(core::rc::kPharmacySaleClaim);

  auto medicine = std::make_unique<core::C처방약품>();
  medicine->PrscType = prscType;
  medicine->medcCD = std::move(code);
  medicine->medcNM = core::TrimWide(medcNM);
  medicine->GnlNMCD = std::move(ingredient);
  medicine->gnlNM = std::move(ingredientName);
  medicine->ddMqtyFreq = ddMqtyFreq;
  medicine->ddExecFreq = ddExecFreq;
  medicine->mdcnExecFreq = mdcnExecFreq;
  medicine->insudmdtype = plat::Cp949ToUtf16(claimType);
  medicine->ioHsp = plat::Cp949ToUtf16(hospital);
  medicine->prscUsg = plat::Cp949ToUtf16(usage);
  // The medicine is appended at the tail, and the cursor does not move.
  m_medicines.AddTail(std::move(medicine));

  net::SetLastErrorMsg(0);
  LogDebug(plat::FormatC("***** AddMedicine() end : %d", 0));
  return 0;
}

// The names are ignored, and the floats must compare exactly equal. Only the first matching
// medicine is removed, and no match still returns 0.
int CPrescription::RemoveMedicine(int32_t prscType, std::u16string_view medcCD, std::u16string_view,
                                  std::u16string_view gnlNMCD, std::u16string_view, float ddMqtyFreq,
                                  float ddExecFreq, int32_t mdcnExecFreq) {
  for (auto pos = m_medicines.GetHeadPosition(); pos;) {
    const auto at = pos;
    const core::C처방약품* m = m_medicines.GetNext(pos);
    if (m->PrscType == prscType && m->medcCD == medcCD && m->GnlNMCD == gnlNMCD &&
        m->ddMqtyFreq == ddMqtyFreq && m->ddExecFreq == ddExecFreq && m->mdcnExecFreq == mdcnExecFreq) {
      if (m_current == m)
        m_current = nullptr;
      m_medicines.RemoveAt(at);  // a cursor on it moves to the following medicine
      break;
    }
  }
  return net::SetLastErrorMsg(0);
}

// The list is emptied and m_current cleared, then 0 is recorded.
int CPrescription::ClearMedicine() {
  m_medicines.RemoveAll();  // the cursor holds no position afterwards
  m_current = nullptr;
  return net::SetLastErrorMsg(0);
}

}  // namespace check
