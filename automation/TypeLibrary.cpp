/*
 * Looks up interfaces and enumerations in the type list by exact name. It also builds interface
 * descriptions from dispatch maps, expanding each property into the get member and, when writable,
 * a put member.
 */
#include "automation/TypeLibrary.h"

namespace automation {

const InterfaceDescription* TypeLibrary::FindInterface(std::u16string_view wanted) const {
  for (const TypeDescription& type : types) {
    // The first interface with that name wins, and names compare case-sensitively.
    if (auto* iface = std::get_if<InterfaceDescription>(&type); iface && iface->name == wanted)
      return iface;
  }
  return nullptr;
}

const EnumDescription* TypeLibrary::FindEnum(std::u16string_view wanted) const {
  std::u16string target(wanted);
  for (const TypeDescription& type : types) {
    // Each matching alias overwrites the target, so the last one wins. The target is not itself
    // looked up as an alias, so an alias naming another alias finds no enumeration.
    if (auto* alias = std::get_if<AliasDescription>(&type); alias && alias->name == wanted)
      target = alias->target;
  }
  for (const TypeDescription& type : types) {
    if (auto* e = std::get_if<EnumDescription>(&type); e && e->name == target)
      return e;
  }
  return nullptr;
}

std::optional<int32_t> TypeLibrary::EnumValue(std::u16string_view enumName,
                                              std::u16string_view member) const {
  const EnumDescription* e = FindEnum(enumName);
  if (!e)
    return std::nullopt;
  // A missing enumeration and a missing member both give nullopt.
  for (const auto& [name, value] : e->values) {
    if (name == member)
      return value;
  }
  return std::nullopt;
}

InterfaceDescription DescribeDispatchMap(std::u16string name, const Guid& iid, const DispatchMap& map) {
  InterfaceDescription iface{std::move(name), iid, {}};
  for (const DispatchEntry& entry : map.entries()) {
    std::vector<ParamDescription> params;
    for (size_t i = 0; i < entry.params.size(); ++i) {
      const ParamSpec& param = entry.params[i];
      // The last optionalCount parameters are optional. With 3 parameters and optionalCount 1,
      // only index 2 is optional. min clamps a larger count, so optionalCount 5 marks all 3.
      params.push_back({param.name,
                        param.type,
                        {},
                        param.byRef,
                        i >= entry.params.size() - std::min(entry.optionalCount, entry.params.size())});
    }
    if (entry.kind == DispatchEntry::Kind::Method) {
      iface.members.push_back(
          {entry.name, entry.id, MemberDescription::Kind::Method, params, entry.result, {}, {}});
      continue;
    }
    iface.members.push_back(
        {entry.name, entry.id, MemberDescription::Kind::PropertyGet, params, entry.result, {}, {}});
    if (entry.put) {
      // The put entry repeats the get's parameters and appends the assigned value. That value is
      // typed like the property's result and is neither optional nor by-reference, and the put's
      // own result is Empty.
      std::vector<ParamDescription> putParams = params;
      putParams.push_back({u"value", entry.result, {}, false, false});
      iface.members.push_back(
          {entry.name, entry.id, MemberDescription::Kind::PropertyPut, putParams, VarType::Empty, {}, {}});
    }
  }
  return iface;
}

}  // namespace automation
