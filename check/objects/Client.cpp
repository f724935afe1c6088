/*
 * Builds CClient's automation dispatch map, through which the claim software calls its members by
 * id and name, and describes that interface for the type library. Each map entry unpacks the
 * automation arguments by position and calls one CClient member. Entries answering a result code
 * run inside AnswerCode, so LastErrorMsg follows that code. Counts and modes run between BeginCall
 * and EndCall, and a few Boolean, text and mode answers are returned as they come. The map is
 * built once and shared by every CClient, and Describe adjusts the description generated from it.
 */
#include "check/objects/Client.h"

#include "automation/ErrorInfo.h"
#include "check/objects/Prescription.h"
#include "check/objects/ResultSet.h"
#include "core/logs/DurLogger.h"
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
using P = automation::ParamSpec;

// Unchecked downcast: every entry of this map assumes the object it is invoked on is a CClient.
CClient& Self(AutomationObject& object) {
  return static_cast<CClient&>(object);
}

// Narrows the member's int to the 32-bit integer variant that each I4 answer of this map uses.
Variant I4(int code) {
  return Variant(static_cast<int32_t>(code));
}

// Runs a member that answers a result code; LastErrorMsg then holds the text of the code answered,
// whatever path the member took (a server's own text for its own code stays).
template <class Call>
Variant AnswerCode(Call&& call) {
  // The mark is taken before the member runs and handed to KeepAnsweredCode together with its
  // answer, so the pair brackets exactly this member's work, whichever path produced the code.
  const net::CallMark mark = net::BeginCall();
  const int code = call();
  net::KeepAnsweredCode(code, mark);
  return I4(code);
}

// Parameters are listed in the order DispatchArgs indexes them, so the first spec given is
// argument 0.
void AddMethod(DispatchMap& map, DispId id, const char16_t* name, std::vector<P> params, VarType result,
               DispatchEntry::Call call) {
  DispatchEntry entry;
  entry.name = name;
  entry.id = id;
  entry.kind = DispatchEntry::Kind::Method;
  entry.params = std::move(params);
  entry.result = result;
  entry.call = std::move(call);
  map.Add(std::move(entry));
}

// The getter goes into the entry's call. The put stays empty unless one is given, as it does for
// every property here except AdminCode.
void AddProperty(DispatchMap& map, DispId id, const char16_t* name, VarType type, DispatchEntry::Call get,
                 DispatchEntry::Put put = {}) {
  DispatchEntry entry;
  entry.name = name;
  entry.id = id;
  entry.kind = DispatchEntry::Kind::Property;
  entry.result = type;
  entry.call = std::move(get);
  entry.put = std::move(put);
  map.Add(std::move(entry));
}

// A check member: (prescription, result set) -> I4.
void AddCheck(DispatchMap& map, DispId id, const char16_t* name,
              int (CClient::*member)(AutomationObject*, AutomationObject*)) {
  // Both arguments go to the member as plain automation objects at positions 0 and 1, without any
  // check here.
  AddMethod(map, id, name,
            {P(VarType::Dispatch, false, u"pPrescription"), P(VarType::Dispatch, false, u"pResultSet")},
            VarType::I4, [member](AutomationObject& o, DispatchArgs& a) {
              return AnswerCode([&] { return (Self(o).*member)(a.Object(0), a.Object(1)); });
            });
}

// A member without parameters -> I4, a result code.
void AddCode(DispatchMap& map, DispId id, const char16_t* name, int (CClient::*member)()) {
  AddMethod(map, id, name, {}, VarType::I4, [member](AutomationObject& o, DispatchArgs&) {
    return AnswerCode([&] { return (Self(o).*member)(); });
  });
}

// A member without parameters -> I4, a number that is no result code (a count, a mode).
void AddNumber(DispatchMap& map, DispId id, const char16_t* name, int (CClient::*member)()) {
  AddMethod(map, id, name, {}, VarType::I4, [member](AutomationObject& o, DispatchArgs&) {
    // A count or mode is not a result code, so the call is closed with EndCall instead of
    // KeepAnsweredCode, and the number is not handed over as an answered code.
    const net::CallMark mark = net::BeginCall();
    const int number = (Self(o).*member)();
    net::EndCall(mark);
    return I4(number);
  });
}

// A look-up member for a patient: (patJuminNo, IssueAdmin, LicenseNo) -> I4.
void AddPatientLookup(DispatchMap& map, DispId id, const char16_t* name,
                      int (CClient::*member)(std::u16string_view, std::u16string_view, std::u16string_view)) {
  AddMethod(map, id, name,
            {P(VarType::BStr, false, u"patJuminNo"), P(VarType::BStr, false, u"IssueAdmin"),
             P(VarType::BStr, false, u"LicenseNo")},
            VarType::I4, [member](AutomationObject& o, DispatchArgs& a) {
              // The three texts reach the member in declared order: patJuminNo, IssueAdmin,
              // LicenseNo.
              return AnswerCode([&] { return (Self(o).*member)(a.BStr(0), a.BStr(1), a.BStr(2)); });
            });
}

// Each name becomes a by-value text parameter kept in the order given; for example, Texts({u"a",
// u"b"}) declares a at index 0 and b at index 1.
std::vector<P> Texts(std::initializer_list<const char16_t*> names) {
  std::vector<P> params;
  for (const char16_t* name : names)
    params.emplace_back(VarType::BStr, false, name);
  return params;
}

// Ids run from 1 to 36, each used once, in the order the members are added.
DispatchMap BuildMap() {
  DispatchMap m;
  AddMethod(m, 1, u"SyncDB", Texts({u"yKiHo"}), VarType::I4, [](AutomationObject& o, DispatchArgs& a) {
    return AnswerCode([&] { return Self(o).SyncDB(a.BStr(0)); });
  });
  AddCheck(m, 2, u"Check", &CClient::Check);
  AddCheck(m, 3, u"Report", &CClient::Report);
  AddNumber(m, 4, u"GetUnreportedResultsCount", &CClient::GetUnreportedResultsCount);
  AddCode(m, 5, u"SendUnreportedResults", &CClient::SendUnreportedResults);
  {
    std::vector<P> params = Texts({u"reasonCd", u"reasonText", u"MakerCode"});
    // The prescription object is put ahead of the three texts, which makes it parameter 0 of the
    // declared signature.
    params.insert(params.begin(), P(VarType::Dispatch, false, u"pPrescription"));
    AddMethod(m, 6, u"Cancel", std::move(params), VarType::I4, [](AutomationObject& o, DispatchArgs&) {
      return AnswerCode([&] { return Self(o).Cancel(); });
    });
  }
  AddMethod(m, 7, u"MprscCancel",
            Texts({u"prscMake", u"patJuminNo", u"prscDate", u"yKiHo", u"mprscGrantNo", u"reasonCd",
                   u"reasonText", u"MakerCode"}),
            VarType::I4, [](AutomationObject& o, DispatchArgs& a) {
              return AnswerCode([&] {
                return Self(o).MprscCancel(a.BStr(0), a.BStr(1), a.BStr(2), a.BStr(3), a.BStr(4), a.BStr(5),
                                           a.BStr(6), a.BStr(7));
              });
            });
  AddMethod(m, 8, u"MprscGrantNoUpdate",
            Texts({u"patJuminNo", u"prscData", u"prscIssueAdmin", u"mprscGrantNo", u"MprscGrantNoUpdate"}),
            VarType::I4, [](AutomationObject& o, DispatchArgs& a) {
              return AnswerCode([&] {
                return Self(o).MprscGrantNoUpdate(a.BStr(0), a.BStr(1), a.BStr(2), a.BStr(3), a.BStr(4));
              });
            });
  {
    std::vector<P> params = Texts({u"patJuminNo", u"prscDate", u"prscIssueAdmin", u"prscGrantNo"});
    // As for Cancel, the object parameter heads the list, ahead of the four texts.
    params.insert(params.begin(), P(VarType::Dispatch, false, u"pPrescription"));
    AddMethod(m, 9, u"MprscInformation", std::move(params), VarType::I4,
              [](AutomationObject& o, DispatchArgs&) {
                return AnswerCode([&] { return Self(o).MprscInformation(); });
              });
  }
  // A text answer is not a result code, so this member bypasses AnswerCode.
  AddMethod(m, 10, u"GetHelpMessage", {P(VarType::I4, false, u"nDurCode")}, VarType::BStr,
            [](AutomationObject& o, DispatchArgs& a) { return Variant(Self(o).GetHelpMessage(a.I4(0))); });
  AddCheck(m, 11, u"Test", &CClient::Test);
  AddProperty(
      m, 12, u"AdminCode", VarType::BStr,
      [](AutomationObject& o, DispatchArgs&) { return Variant(Self(o).GetAdminCode()); },
      [](AutomationObject& o, DispatchArgs&, const Variant& value) {
        // A code the program cannot keep is a failed put, with the text LastErrorMsg holds.
        if (Self(o).SetAdminCode(value.BStr()) != 0)
          throw automation::AutomationException(automation::kAccessDenied, Self(o).LastErrorMsg());
      });
  AddProperty(m, 13, u"LastErrorMsg", VarType::BStr,
              [](AutomationObject& o, DispatchArgs&) { return Variant(Self(o).LastErrorMsg()); });
  AddMethod(m, 14, u"ShowHelp", {P(VarType::I4, false, u"nDurCode")}, VarType::I4,
            [](AutomationObject& o, DispatchArgs& a) {
              return AnswerCode([&] { return Self(o).ShowHelp(a.I4(0)); });
            });
  AddCheck(m, 15, u"CheckOnlyFirstStep", &CClient::CheckOnlyFirstStep);
  AddProperty(m, 16, u"CertLogined", VarType::Bool,
              [](AutomationObject& o, DispatchArgs&) { return Variant(Self(o).CertLogined()); });
  AddProperty(m, 17, u"SavedLocal", VarType::Bool,
              [](AutomationObject& o, DispatchArgs&) { return Variant(Self(o).SavedLocal()); });
  AddCode(m, 18, u"LoginCert", &CClient::LoginCert);
  AddMethod(m, 19, u"SendReasonContent", Texts({u"strRC"}), VarType::I4,
            [](AutomationObject& o, DispatchArgs& a) {
              return AnswerCode([&] { return Self(o).SendReasonContent(a.BStr(0)); });
            });
  AddMethod(m, 20, u"GetReasonContent",
            {P(VarType::BStr, false, u"strRC"), P(VarType::Variant, true, u"pValRCs")}, VarType::I4,
            [](AutomationObject& o, DispatchArgs& a) {
              // Parameter 1 is declared by reference, and Deref hands the member the caller's own
              // variant, which GetReasonContent may fill with the matching texts.
              return AnswerCode([&] { return Self(o).GetReasonContent(a.BStr(0), a.Ref(1).Deref()); });
            });
  // Boolean answers such as this one also skip AnswerCode; the type library still declares them as
  // I4 (see IsBooleanAsI4).
  AddMethod(m, 21, u"InsertExMedi", Texts({u"strMediCode"}), VarType::Bool,
            [](AutomationObject& o, DispatchArgs& a) { return Variant(Self(o).InsertExMedi(a.BStr(0))); });
  AddCode(m, 22, u"RequestAlimi", &CClient::RequestAlimi);
  AddNumber(m, 23, u"CancelUnrptResultsMode", &CClient::CancelUnrptResultsMode);
  // Unlike the AddNumber members, this mode is read with no call mark around it.
  AddMethod(m, 24, u"GetUnrptResultsMode", {}, VarType::I4,
            [](AutomationObject& o, DispatchArgs&) { return I4(Self(o).GetUnrptResultsMode()); });
  AddMethod(m, 25, u"GetBizStdInfoURL", {}, VarType::Bool,
            [](AutomationObject& o, DispatchArgs&) { return Variant(Self(o).GetBizStdInfoURL()); });
  AddMethod(m, 26, u"SearchMediInfo", Texts({u"strMediCode"}), VarType::Bool,
            [](AutomationObject& o, DispatchArgs& a) { return Variant(Self(o).SearchMediInfo(a.BStr(0))); });
  AddCheck(m, 27, u"ParticularDiseaseCheck", &CClient::ParticularDiseaseCheck);
  AddPatientLookup(m, 28, u"CheckMediHistory", &CClient::CheckMediHistory);
  AddMethod(m, 29, u"CheckSWVersion", Texts({u"yKiHo", u"SimVersion"}), VarType::I4,
            [](AutomationObject& o, DispatchArgs& a) {
              return AnswerCode([&] { return Self(o).CheckSWVersion(a.BStr(0), a.BStr(1)); });
            });
  AddMethod(m, 30, u"SendGenericSubstitution", {P(VarType::Dispatch, false, u"pPrescription")}, VarType::I4,
            [](AutomationObject& o, DispatchArgs&) {
              return AnswerCode([&] { return Self(o).SendGenericSubstitution(); });
            });
  AddPatientLookup(m, 31, u"CheckAllergySeft", &CClient::CheckAllergySeft);
  AddPatientLookup(m, 32, u"CheckMediHistoryEmy", &CClient::CheckMediHistoryEmy);
  AddPatientLookup(m, 33, u"CheckMediHistoryList", &CClient::CheckMediHistoryList);
  AddMethod(m, 34, u"CheckIoHspDaily", {P(VarType::Dispatch, false, u"pPrescription")}, VarType::I4,
            [](AutomationObject& o, DispatchArgs& a) {
              return AnswerCode([&] { return Self(o).CheckIoHspDaily(a.Object(0)); });
            });
  AddMethod(m, 35, u"InputRstReason",
            Texts({u"patJumin", u"LicenseNo", u"medCdA", u"gnlCdA", u"medCdB", u"gnlCdB", u"exmKnd", u"rsCd",
                   u"rsTxt", u"insCd"}),
            VarType::I4, [](AutomationObject& o, DispatchArgs& a) {
              return AnswerCode([&] {
                return Self(o).InputRstReason(a.BStr(0), a.BStr(1), a.BStr(2), a.BStr(3), a.BStr(4),
                                              a.BStr(5), a.BStr(6), a.BStr(7), a.BStr(8), a.BStr(9));
              });
            });
  AddMethod(m, 36, u"SearchStandInfo", Texts({u"standParam"}), VarType::Bool,
            [](AutomationObject& o, DispatchArgs& a) { return Variant(Self(o).SearchStandInfo(a.BStr(0))); });
  return m;
}

// Members whose map answers a Boolean while the type library declares a 4-byte integer.
bool IsBooleanAsI4(const std::u16string& name) {
  // These six names are exactly the six entries BuildMap registers with VarType::Bool, so a new
  // Boolean member must also be named here for its declared type to become I4.
  for (const char16_t* n : {u"CertLogined", u"SavedLocal", u"InsertExMedi", u"GetBizStdInfoURL",
                            u"SearchMediInfo", u"SearchStandInfo"}) {
    if (name == n)
      return true;
  }
  return false;
}

}  // namespace

// The clock is held by reference, so it must outlive the client.
CClient::CClient(plat::Clock& clock) : m_clock(clock) {}

CClient::~CClient() {
  // Empties the reasons list through RemoveAll before the member itself is destroyed.
  m_reasons.RemoveAll();
}

automation::Guid CClient::Clsid() {
  return automation::Guid::FromText(u"{F2131F91-E2AD-4109-A447-374F5156D080}");
}

automation::Guid CClient::Iid() {
  return automation::Guid::FromText(u"{5D976593-FD79-4E44-BD91-3D1F9CED28CE}");
}

const DispatchMap& CClient::Map() {
  // Built on first use and shared by every CClient; C++ guarantees that a function-local static is
  // initialised once, even when several threads reach it first.
  static const DispatchMap map = BuildMap();
  return map;
}

automation::InterfaceDescription CClient::Describe() {
  // The generated description follows the map, so its member names and order are those of
  // BuildMap.
  automation::InterfaceDescription iface = automation::DescribeDispatchMap(u"IQUVAClient", Iid(), Map());
  for (automation::MemberDescription& member : iface.members) {
    // A Bool answer of the map is declared I4 in the type library; for example, SavedLocal is
    // described as returning a 4-byte integer.
    if (IsBooleanAsI4(member.name))
      member.result = VarType::I4;
    const bool method = member.kind == automation::MemberDescription::Kind::Method;
    // Two members carry fixed help strings. Every other member gets a prefix by kind followed by
    // its name: the method Check gets 메서드 Check, and the property AdminCode gets 속성 AdminCode.
    if (member.name == u"CheckOnlyFirstStep")
      member.helpString = u"메서드 1단계 DUR점검만합니다.(복용일이지난자료)";
    else if (member.name == u"LoginCert")
      member.helpString = u"인증서 창을 띄워주는 함수";
    else
      member.helpString = (method ? u"메서드 " : u"속성 ") + member.name;
  }
  return iface;
}

void CClient::RegisterIn(automation::ClassRegistry& registry) {
  // The factory makes a fresh CClient for each creation request through MakeObject, passing no
  // constructor arguments, so the clock is the default one.
  registry.Register({ProgId(), Clsid(), [] {
                       return automation::MakeObject<CClient>();
                     }});
}

void CClient::OnFinalRelease() {
  // Logs first, then lets AutomationObject finish the release.
  core::g_durLogger.Log("***** CClient::OnFinalRelease()", nullptr, core::LOG_DEBUG);
  AutomationObject::OnFinalRelease();
}

bool CClient::FindObjects(AutomationObject* prescription, AutomationObject* resultSet, CPrescription*& p,
                          CResultSet*& r) {
  // dynamic_cast yields null both for a missing argument and for an object of another class, so
  // both cases share one failure path and one log line.
  p = dynamic_cast<CPrescription*>(prescription);
  r = dynamic_cast<CResultSet*>(resultSet);
  // Both must resolve; if either is null the caller gets false, and p and r still hold the cast
  // results, one of them null.
  if (p != nullptr && r != nullptr)
    return true;
  core::g_durLogger.Log("[ERR]- pPrescription or pResultSet is null", nullptr, core::LOG_ERROR);
  return false;
}

}  // namespace check
