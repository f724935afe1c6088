/*
 * Builds the automation interface of CClient and ties its objects to the server's lifetime. A
 * dispatch map is built once, on the first call to Map(), and lists two properties and three check
 * methods. Each check entry hands its two dispatch arguments to a CClient member and wraps the
 * returned code as a 4-byte integer. Describe() starts from that map and rewrites result types and
 * help strings for the type library. FindObjects turns the raw automation arguments back into this
 * server's own prescription and result-set objects.
 */
#include "check/Client.h"

#include "automation/ServerLock.h"
#include "check/Prescription.h"
#include "check/ResultSet.h"
#include "core/DurLogger.h"
#include "net/ErrorCodeTable.h"
#include "platform/Text.h"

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

// The cast is unchecked, so it relies on these entries being called only on a CClient, the class
// whose map they belong to.
CClient& Self(AutomationObject& object) {
  return static_cast<CClient&>(object);
}

Variant I4(int code) {
  return Variant(static_cast<int32_t>(code));
}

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

// Both properties here pass no put, so they keep the default-constructed setter.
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
  AddMethod(map, id, name,
            {P(VarType::Dispatch, false, u"pPrescription"), P(VarType::Dispatch, false, u"pResultSet")},
            VarType::I4, [member](AutomationObject& o, DispatchArgs& a) {
              // Argument 0 is the prescription and argument 1 the result set, in the order the two
              // parameter specs are declared.
              return I4((Self(o).*member)(a.Object(0), a.Object(1)));
            });
}

// Clients bind to these dispatch IDs (2, 11, 13, 15, 17), so changing one breaks callers that use
// the old ID.
DispatchMap BuildMap() {
  DispatchMap m;
  AddCheck(m, 2, u"Check", &CClient::Check);
  AddCheck(m, 11, u"Test", &CClient::Test);
  AddProperty(m, 13, u"LastErrorMsg", VarType::BStr,
              [](AutomationObject& o, DispatchArgs&) { return Variant(Self(o).LastErrorMsg()); });
  AddCheck(m, 15, u"CheckOnlyFirstStep", &CClient::CheckOnlyFirstStep);
  AddProperty(m, 17, u"SavedLocal", VarType::Bool,
              [](AutomationObject& o, DispatchArgs&) { return Variant(Self(o).SavedLocal()); });
  return m;
}

// Members whose map answers a Boolean while the type library declares a 4-byte integer.
bool IsBooleanAsI4(const std::u16string& name) {
  // Of these names, only SavedLocal is in this map.
  for (const char16_t* n : {u"CertLogined", u"SavedLocal", u"InsertExMedi", u"GetBizStdInfoURL",
                            u"SearchMediInfo", u"SearchStandInfo"}) {
    if (name == n)
      return true;
  }
  return false;
}

}  // namespace

CClient::CClient(plat::Clock& clock) : clock_(clock) {
  // Each constructed object holds one server lock, and the destructor releases it, so the server
  // stays up while any client object exists.
  automation::ServerLock::Lock();
}

CClient::~CClient() {
  // The reasons are emptied before the lock is released.
  reasons_.RemoveAll();
  automation::ServerLock::Unlock();
}

automation::Guid CClient::Clsid() {
  return automation::Guid::FromText(u"{F2131F91-E2AD-4109-A447-374F5156D080}");
}

automation::Guid CClient::Iid() {
  return automation::Guid::FromText(u"{5D976593-FD79-4E44-BD91-3D1F9CED28CE}");
}

const DispatchMap& CClient::Map() {
  // A function-local static, so the map is built once and C++11 makes its initialisation
  // thread-safe.
  static const DispatchMap map = BuildMap();
  return map;
}

automation::InterfaceDescription CClient::Describe() {
  automation::InterfaceDescription iface = automation::DescribeDispatchMap(u"IQUVAClient", Iid(), Map());
  for (automation::MemberDescription& member : iface.members) {
    // For example, SavedLocal is described as I4 while its entry still answers a Boolean variant.
    if (IsBooleanAsI4(member.name))
      member.result = VarType::I4;
    const bool method = member.kind == automation::MemberDescription::Kind::Method;
    // Only the two named members get fixed help texts; every other member gets the method or
    // property prefix followed by its name.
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
  registry.Register({ProgId(), Clsid(), [] {
                       // Each creation through this ProgID or CLSID makes a new CClient with the
                       // default clock.
                       return automation::MakeObject<CClient>();
                     }});
}

void CClient::OnFinalRelease() {
  core::g_durLogger.Log("***** CClient::OnFinalRelease()", nullptr, core::LOG_DEBUG);
  AutomationObject::OnFinalRelease();
}

bool CClient::FindObjects(AutomationObject* prescription, AutomationObject* resultSet, CPrescription*& p,
                          CResultSet*& r) {
  // dynamic_cast gives null for a missing argument or for an object of another class, and the log
  // line reports both cases as null.
  p = dynamic_cast<CPrescription*>(prescription);
  r = dynamic_cast<CResultSet*>(resultSet);
  if (p != nullptr && r != nullptr)
    return true;
  core::g_durLogger.Log("[ERR]- pPrescription or pResultSet is null", nullptr, core::LOG_ERROR);
  return false;
}

std::u16string CClient::LastErrorMsg() const {
  // The recorded message is held as UTF-8 and converted on every read.
  return plat::Utf8ToUtf16(net::g_lastErrorMsg);
}

}  // namespace check
