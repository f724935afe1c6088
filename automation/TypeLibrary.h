#pragma once
// Description of a server's type library: identity, the dispatch interfaces with their members,
// enumerations and aliases, in declaration order. It documents the interfaces (the registration
// writes it out as introspection data); it does not decide names — the dispatch maps do.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "automation/DispatchMap.h"
#include "automation/Guid.h"
#include "automation/Variant.h"

namespace automation {

struct ParamDescription {
  std::u16string name;
  VarType type = VarType::Variant;
  std::u16string typeName;  // an enumeration or alias name, when the type is one
  bool byRef = false;
  bool optional = false;
};

struct MemberDescription {
  enum class Kind {
    Method,
    PropertyGet,
    PropertyPut
  };
  std::u16string name;
  DispId id = kUnknownDispId;
  Kind kind = Kind::Method;
  std::vector<ParamDescription> params;
  VarType result = VarType::Empty;
  std::u16string resultTypeName;  // an enumeration or alias name, when the result is one
  std::u16string helpString;
};

struct InterfaceDescription {
  std::u16string name;
  Guid iid;
  std::vector<MemberDescription> members;
};

struct EnumDescription {
  std::u16string name;
  std::vector<std::pair<std::u16string, int32_t>> values;
};

struct AliasDescription {
  std::u16string name;
  std::u16string target;
};

using TypeDescription = std::variant<InterfaceDescription, AliasDescription, EnumDescription>;

struct TypeLibrary {
  std::u16string name;
  Guid libid;
  uint16_t majorVersion = 1;
  uint16_t minorVersion = 0;
  uint32_t lcid = 0x0409;
  std::u16string helpString;
  std::vector<TypeDescription> types;

  const InterfaceDescription* FindInterface(std::u16string_view name) const;
  // An enumeration by its own name or through an alias.
  const EnumDescription* FindEnum(std::u16string_view name) const;
  std::optional<int32_t> EnumValue(std::u16string_view enumName, std::u16string_view member) const;
};

// The members of a dispatch map as an interface description (a read-write property gives a get
// and a put entry, as a type library lists them). Spellings of the type library that differ from
// the map's are applied afterwards by the caller.
InterfaceDescription DescribeDispatchMap(std::u16string name, const Guid& iid, const DispatchMap& map);

}  // namespace automation
