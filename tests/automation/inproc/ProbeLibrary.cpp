// A shared library built the way the in-process utility library is: the automation core only (no
// bus, no application object), classes in a registry, one exported factory entry point and an
// "any object alive?" answer. The in-process tests load it with dlopen.
#include "automation/AutomationObject.h"
#include "automation/ClassRegistry.h"
#include "automation/ServerLock.h"

namespace {

using namespace automation;

// Swap(a, b) exchanges its two by-reference arguments; Count is read-only.
class ProbeObject : public AutomationObject {
 public:
  std::u16string ClassName() const override { return u"ProbeObject"; }

 protected:
  const DispatchMap& GetDispatchMap() const override {
    static const DispatchMap map = [] {
      DispatchMap m;
      m.Method(u"Swap", {{VarType::I4, true}, {VarType::I4, true}}, VarType::Bool,
               [](AutomationObject& self, DispatchArgs& a) {
                 const Variant first = a[0];
                 a.Ref(0) = a[1];
                 a.Ref(1) = first;
                 ++static_cast<ProbeObject&>(self).m_count;
                 return Variant(true);
               });
      m.Property(u"Count", VarType::I4, [](AutomationObject& self, DispatchArgs&) {
        return Variant(static_cast<ProbeObject&>(self).m_count);
      });
      return m;
    }();
    return map;
  }

 private:
  int32_t m_count = 0;
};

const ClassRegistry& Classes() {
  static const ClassRegistry registry = [] {
    ClassRegistry r;
    r.Register({u"Tvx.Probe", Guid::FromText(u"{7A1C2E3D-4B5F-4C6D-8E7F-9A0B1C2D3E4F}"), [] {
                  return MakeObject<ProbeObject>();
                }});
    return r;
  }();
  return registry;
}

}  // namespace

// Creates an object by ProgID or CLSID and hands the caller one reference (the caller releases it).
extern "C" __attribute__((visibility("default"))) automation::HRESULT TvxProbeCreateObject(
    const char16_t* progIdOrClsid, automation::AutomationObject** object) {
  if (!progIdOrClsid || !object)
    return automation::kInvalidArg;
  *object = nullptr;
  automation::ObjectRef created;
  const automation::HRESULT hr = Classes().Create(progIdOrClsid, created);
  if (automation::Failed(hr))
    return hr;
  created->AddRef();
  *object = created.get();
  return automation::kOk;
}

// True when no object of the library is alive.
extern "C" __attribute__((visibility("default"))) bool TvxProbeCanUnloadNow() {
  return automation::ServerLock::Count() == 0;
}
