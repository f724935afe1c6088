/*
 * Gives the automation tests one class with a member of each kind the layer must carry, registered
 * by ProgId and Clsid through a factory that calls MakeObject. Map() builds one static dispatch
 * map that every instance returns from GetDispatchMap. Library() builds a type library from the
 * same map, so the two differ only where it renames a member. The static counters live and
 * finalReleases let tests check object lifetimes across the bus without reaching any instance.
 */
#pragma once
// A small automation class for the automation tests: one member of each kind the layer must carry.
#include <atomic>
#include <new>
#include <stdexcept>
#include <string>

#include "automation/AutomationObject.h"
#include "automation/ClassRegistry.h"
#include "automation/TypeLibrary.h"

namespace tvxtest {

using namespace automation;

class SampleObject : public AutomationObject {
 public:
  // Raised in the constructor and lowered in the destructor, so it returns to its starting value
  // once every object made by the factory, MakeChild or a test is gone.
  static inline std::atomic<int> live{0};
  // Raised in OnFinalRelease before the base class runs.
  static inline std::atomic<int> finalReleases{0};

  SampleObject() { ++live; }
  ~SampleObject() override { --live; }

  std::u16string ClassName() const override { return u"SampleObject"; }
  // Counts only the name, as UTF-16 units of two bytes each: a name of "abc" gives 6.
  uint64_t HeldBytes() const override { return m_name.size() * sizeof(char16_t); }

  static const char16_t* ProgId() { return u"Tvx.Sample"; }
  static Guid Clsid() { return Guid::FromText(u"{6B1D3F0E-2C4A-4E8B-9A77-0D5C1E2F3A41}"); }

  // Built once, on the first call, and shared by every instance and by Library(); the trailing
  // numbers count the members in the order they are added.
  static const DispatchMap& Map() {
    static const DispatchMap map = [] {
      DispatchMap m;
      m.Method<SampleObject>(u"Add", {{VarType::I4}, {VarType::I4}}, VarType::I4, &SampleObject::Add);   // 1
      m.Property<SampleObject>(u"Name", VarType::BStr, &SampleObject::GetName, &SampleObject::SetName);  // 2
      m.Property<SampleObject>(u"Calls", VarType::I4, &SampleObject::GetCalls);                          // 3
      // Twice writes its result through a.Ref(0) rather than returning it: an argument of 4 gets 8
      // back, and the call itself returns an empty Variant.
      m.Method<SampleObject>(u"Twice", {{VarType::I4, true}}, VarType::Empty, &SampleObject::Twice);     // 4
      // Describe checks a[4].IsMissing(), so a call may leave out the last Variant; the extra 4 is
      // passed to Method along with it.
      m.Method<SampleObject>(
          u"Describe", {{VarType::I4}, {VarType::I4}, {VarType::BStr}, {VarType::Bool}, {VarType::Variant}},
          VarType::BStr, &SampleObject::Describe, 4);                                      // 5
      m.Method<SampleObject>(u"IsReady", {}, VarType::Bool, &SampleObject::IsReady);       // 6
      m.Method<SampleObject>(u"Fail", {{VarType::I4}}, VarType::I4, &SampleObject::Fail);  // 7
      m.Method<SampleObject>(u"Matrix", {{VarType::I4}, {VarType::I4}}, VarType::Array,
                             &SampleObject::Matrix);                                                 // 8
      m.Method<SampleObject>(u"Sum", {{VarType::Array}}, VarType::R8, &SampleObject::Sum);           // 9
      m.Method<SampleObject>(u"Echo", {{VarType::Variant}}, VarType::Variant, &SampleObject::Echo);  // 10
      m.Method<SampleObject>(u"Peer", {{VarType::Dispatch}}, VarType::I4, &SampleObject::Peer);      // 11
      m.Method<SampleObject>(u"MakeChild", {}, VarType::Dispatch, &SampleObject::MakeChild);         // 12
      // A read-only property that reads the same name as Name does.
      m.Property<SampleObject>(u"MatchNo", VarType::BStr, &SampleObject::GetName);                   // 13
      return m;
    }();
    return map;
  }

  // The type library describes member 13 under another spelling; callers must use the map's.
  static TypeLibrary Library() {
    TypeLibrary lib;
    lib.name = u"TvxSample";
    lib.libid = Guid::FromText(u"{0F3E2D1C-4B5A-4978-8695-A4B3C2D1E0F9}");
    lib.helpString = u"Sample 1.0 library";
    InterfaceDescription iface =
        DescribeDispatchMap(u"ISample", Guid::FromText(u"{1A2B3C4D-5E6F-4A0B-8C1D-2E3F4A5B6C7D}"), Map());
    // Only the description is renamed; the map keeps MatchNo, so names are looked up under
    // MatchNo.
    for (MemberDescription& member : iface.members) {
      if (member.name == u"MatchNo")
        member.name = u"MgmtNo";
    }
    lib.types.push_back(iface);
    lib.types.push_back(AliasDescription{u"Kind", u"tagKind"});
    // The enum's values skip 2 to 4, so a reader of the library cannot assume consecutive values.
    lib.types.push_back(EnumDescription{u"tagKind", {{u"kindNone", 0}, {u"kindOne", 1}, {u"kindFive", 5}}});
    return lib;
  }

  static void RegisterIn(ClassRegistry& registry) {
    registry.Register({ProgId(), Clsid(), [] {
                         return MakeObject<SampleObject>();
                       }});
  }

 protected:
  const DispatchMap& GetDispatchMap() const override { return Map(); }
  void OnFinalRelease() override {
    ++finalReleases;
    AutomationObject::OnFinalRelease();
  }

 private:
  // Only Add raises m_calls, so Calls reports how many Add calls this instance has served: two
  // Adds give 2.
  Variant Add(DispatchArgs& a) {
    ++m_calls;
    return a.I4(0) + a.I4(1);
  }
  Variant GetName() { return m_name; }
  void SetName(const Variant& value) { m_name = value.BStr(); }
  Variant GetCalls() { return m_calls; }
  Variant Twice(DispatchArgs& a) {
    a.Ref(0) = a.I4(0) * 2;
    return {};
  }
  Variant Describe(DispatchArgs& a) {
    return ToText(a.I4(0)) + u"|" + ToText(a.I4(1)) + u"|" + a.BStr(2) + u"|" + (a.Bool(3) ? u"T" : u"F") +
           u"|" + (a[4].IsMissing() ? u"missing" : u"given");
  }
  Variant IsReady(DispatchArgs&) { return true; }
  // Each argument value raises a different kind of exception, so tests can see how the layer
  // reports each one: 1 an AutomationException with kObjectNotSet, 2 a std::runtime_error, 3 a
  // std::bad_alloc; any other value returns 0.
  Variant Fail(DispatchArgs& a) {
    switch (a.I4(0)) {
      case 1:
        throw AutomationException(kObjectNotSet, u"object not set");
      case 2:
        throw std::runtime_error("index out of range");
      case 3:
        throw std::bad_alloc();
      default:
        return 0;
    }
  }
  // The first dimension is indexed from 1 and the second from 0, and each element holds row times
  // 10 plus column: 2 and 3 give 10, 11, 12, 20, 21, 22.
  Variant Matrix(DispatchArgs& a) {
    SafeArray array({{1, static_cast<uint32_t>(a.I4(0))}, {0, static_cast<uint32_t>(a.I4(1))}});
    for (int32_t r = 1; r <= a.I4(0); ++r)
      for (int32_t c = 0; c < a.I4(1); ++c)
        array.At({r, c}) = r * 10 + c;
    return array;
  }
  // Elements that do not change to R8 are skipped, so they add nothing to the total.
  Variant Sum(DispatchArgs& a) {
    double total = 0;
    for (const Variant& v : a[0].Array().elements()) {
      Variant number;
      if (Succeeded(v.ChangeType(VarType::R8, number)))
        total += number.R8();
    }
    return total;
  }
  Variant Echo(DispatchArgs& a) { return a[0]; }
  // Returns 1 when no object is passed, 0 when it is a SampleObject, and 2 for an object of any
  // other class.
  Variant Peer(DispatchArgs& a) {
    AutomationObject* other = a.Object(0);
    if (!other)
      return 1;
    return dynamic_cast<SampleObject*>(other) ? 0 : 2;
  }
  // Each child is a new SampleObject and raises live.
  Variant MakeChild(DispatchArgs&) { return MakeObject<SampleObject>(); }

  // Widens each character of the decimal text; the digits and the minus sign are all ASCII.
  static std::u16string ToText(int32_t n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  }

  std::u16string m_name;
  int32_t m_calls = 0;
};

}  // namespace tvxtest
