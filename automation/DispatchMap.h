#pragma once
// The table of an automation class's members: name -> fixed dispatch id, kind, declared parameter
// and result types and the code that runs. Names resolve case-insensitively, and only the names in
// this table resolve: the type library describes the members but does not decide their names.
// Ids are given by position (1, 2, ...) unless an entry names its own.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/ErrorInfo.h"
#include "automation/Variant.h"

namespace automation {

class AutomationObject;

using DispId = int32_t;
constexpr DispId kUnknownDispId = -1;

// How a member is called; a caller may combine kMethod and kPropertyGet (as late-bound callers do).
enum InvokeFlags : uint16_t {
  kMethod = 1,
  kPropertyGet = 2,
  kPropertyPut = 4,
  kPropertyPutRef = 8,
};

struct ParamSpec {
  ParamSpec(VarType type = VarType::Variant, bool byRef = false, std::u16string name = {})
      : type(type), byRef(byRef), name(std::move(name)) {}
  VarType type;
  bool byRef;  // the member may write back into the caller's variable
  std::u16string name;
};

// The arguments as a member sees them: converted to the declared types, omitted optional ones as
// the zero value of their type, by-reference ones as variables the member may assign.
class DispatchArgs {
 public:
  explicit DispatchArgs(std::vector<Variant> values) : m_values(std::move(values)) {}

  size_t size() const { return m_values.size(); }
  const Variant& operator[](size_t i) const { return m_values.at(i); }
  Variant& Ref(size_t i) { return m_values.at(i); }  // by-reference parameter: assign to write back

  int16_t I2(size_t i) const { return m_values.at(i).I2(); }
  int32_t I4(size_t i) const { return m_values.at(i).I4(); }
  float R4(size_t i) const { return m_values.at(i).R4(); }
  double R8(size_t i) const { return m_values.at(i).R8(); }
  bool Bool(size_t i) const { return m_values.at(i).Bool(); }
  const std::u16string& BStr(size_t i) const { return m_values.at(i).BStr(); }
  // The object passed for a Dispatch parameter (null when the caller passed none).
  AutomationObject* Object(size_t i) const { return m_values.at(i).Object().get(); }

 private:
  std::vector<Variant> m_values;
};

struct DispatchEntry {
  enum class Kind {
    Method,
    Property
  };
  using Call = std::function<Variant(AutomationObject&, DispatchArgs&)>;
  using Put = std::function<void(AutomationObject&, DispatchArgs&, const Variant& value)>;

  std::u16string name;
  DispId id = kUnknownDispId;
  Kind kind = Kind::Method;
  std::vector<ParamSpec> params;    // for a property: its index parameters
  size_t optionalCount = 0;         // trailing parameters that may be omitted
  VarType result = VarType::Empty;  // method result or property type; Empty = no result
  Call call;                        // method body or property get
  Put put;                          // property put; empty = read-only
};

class DispatchMap {
 public:
  DispatchMap& Add(DispatchEntry entry);

  DispatchMap& Method(std::u16string name, std::vector<ParamSpec> params, VarType result,
                      DispatchEntry::Call call, size_t optionalCount = 0);
  DispatchMap& Property(std::u16string name, VarType type, DispatchEntry::Call get,
                        DispatchEntry::Put put = {});

  // Typed forms: the member functions of class T take the converted arguments.
  template <class T>
  DispatchMap& Method(std::u16string name, std::vector<ParamSpec> params, VarType result,
                      Variant (T::*member)(DispatchArgs&), size_t optionalCount = 0) {
    return Method(std::move(name), std::move(params), result, Bind(member), optionalCount);
  }
  template <class T>
  DispatchMap& Property(std::u16string name, VarType type, Variant (T::*get)(),
                        void (T::*put)(const Variant&) = nullptr) {
    DispatchEntry::Put setter;
    if (put)
      setter = [put](AutomationObject& o, DispatchArgs&, const Variant& v) {
        (static_cast<T&>(o).*put)(v);
      };
    return Property(
        std::move(name), type,
        [get](AutomationObject& o, DispatchArgs&) { return (static_cast<T&>(o).*get)(); }, std::move(setter));
  }

  // Dispatch id of a name (ASCII letters compared without case), or kUnknownDispId.
  DispId Resolve(std::u16string_view name) const;
  const DispatchEntry* Find(DispId id) const;
  const std::vector<DispatchEntry>& entries() const { return m_entries; }

  // Runs a member on `self`. Failures come back as codes; exceptions are left to the caller
  // (the object's boundary catches them).
  HRESULT Invoke(AutomationObject& self, DispId id, uint16_t flags, std::vector<Variant>& args,
                 Variant& result, ErrorInfo& error) const;

 private:
  template <class T>
  static DispatchEntry::Call Bind(Variant (T::*member)(DispatchArgs&)) {
    return [member](AutomationObject& o, DispatchArgs& a) {
      return (static_cast<T&>(o).*member)(a);
    };
  }
  HRESULT PrepareArgs(const DispatchEntry& entry, std::vector<Variant>& args, size_t count,
                      std::vector<Variant>& prepared, ErrorInfo& error) const;

  std::vector<DispatchEntry> m_entries;
};

// ASCII case-insensitive equality of member names (other characters compare exactly).
bool NameEquals(std::u16string_view a, std::u16string_view b);

}  // namespace automation
