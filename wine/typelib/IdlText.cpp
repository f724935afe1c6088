/*
 * Turns a type library description into the IDL text widl compiles. IdlText walks the
 * description's types three times. The first pass collects every type name that an interface
 * member's result or parameter uses. The second writes each enumeration once, ahead of the library
 * block: under its alias as a typedef when an alias targets it, otherwise under its own name, and
 * it throws for an alias without its enumeration or an enumeration no interface uses. The third
 * writes the library header and each dispatch interface in order, built by Interface, Member and
 * TypeName.
 */
#include "wine/typelib/IdlText.h"

#include <cstdio>
#include <set>

#include "platform/text/Text.h"

namespace bridge {

namespace {

using automation::MemberDescription;
using automation::VarType;

std::string Utf8(const std::u16string& text) {
  return plat::Utf16ToUtf8(text);
}

// The GUID as the attributes write it: without braces.
std::string Uuid(const automation::Guid& guid) {
  const std::string text = Utf8(guid.ToString());
  // substr from 1 with length size-2 drops exactly the first and the last character of the string
  // form.
  return text.substr(1, text.size() - 2);
}

// A help string as the type library keeps it: in the ANSI code page (CP949), which the system's type
// library reader takes it for, as a Korean system's compiler wrote it (widl copies the bytes).
std::string HelpString(const std::u16string& text) {
  std::string out = "\"";
  // Each converted byte is copied; `"` and `\` get a backslash first so the IDL literal stays
  // closed: `a"b` becomes `"a\"b"`.
  for (char c : plat::Utf16ToCp949(text)) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

// A non-empty name (an enumeration or alias of the library) wins over the VarType; Null and
// Variant both become VARIANT.
std::string TypeName(VarType type, const std::u16string& named) {
  if (!named.empty())
    return Utf8(named);
  switch (type) {
    case VarType::Empty:
      return "void";
    case VarType::Null:
    case VarType::Variant:
      return "VARIANT";
    case VarType::I2:
      return "short";
    case VarType::I4:
      return "long";
    case VarType::R4:
      return "float";
    case VarType::R8:
      return "double";
    case VarType::Currency:
      return "CURRENCY";
    case VarType::Date:
      return "DATE";
    case VarType::BStr:
      return "BSTR";
    case VarType::Dispatch:
      return "IDispatch*";
    case VarType::Error:
      return "SCODE";
    case VarType::Bool:
      return "VARIANT_BOOL";
    case VarType::I8:
      return "hyper";
    case VarType::Array:
      return "SAFEARRAY(VARIANT)";
    case VarType::Bytes:
      return "SAFEARRAY(unsigned char)";
  }
  // Reached only for a VarType value the switch does not list.
  throw std::invalid_argument("a type without a form in a type library");
}

// One method line of the dispinterface: id 3, a property get, a long result named Count and no
// parameters give `    [id(3), propget] long Count();`.
std::string Member(const MemberDescription& member) {
  std::string attributes = "id(" + std::to_string(member.id) + ")";
  if (member.kind == MemberDescription::Kind::PropertyGet)
    attributes += ", propget";
  else if (member.kind == MemberDescription::Kind::PropertyPut)
    attributes += ", propput";
  if (!member.helpString.empty())
    attributes += ", helpstring(" + HelpString(member.helpString) + ")";
  std::string params;
  for (const automation::ParamDescription& param : member.params) {
    // Checked before any text is built, so a bad description throws rather than yielding an IDL
    // widl would reject.
    if (param.optional && param.type != VarType::Variant)
      throw std::invalid_argument("the optional parameter " + Utf8(param.name) + " is no variant");
    std::string direction = param.byRef ? "in, out" : "in";
    if (param.optional)
      direction += ", optional";
    // A comma only between parameters; a by-reference optional variant v becomes `[in, out,
    // optional] VARIANT* v`.
    params += (params.empty() ? "" : ", ") + ("[" + direction + "] ") + TypeName(param.type, param.typeName) +
              (param.byRef ? "* " : " ") + Utf8(param.name);
  }
  return "    [" + attributes + "] " + TypeName(member.result, member.resultTypeName) + " " +
         Utf8(member.name) + "(" + params + ");\n";
}

// The properties section stays empty: property gets and puts are methods marked propget and
// propput by Member.
std::string Interface(const automation::InterfaceDescription& iface) {
  std::string text = "  [uuid(" + Uuid(iface.iid) + ")]\n  dispinterface " + Utf8(iface.name) +
                     " {\n  properties:\n  methods:\n";
  for (const MemberDescription& member : iface.members)
    text += Member(member);
  return text + "  };\n\n";
}

// With no alias this is `enum E {...};`, with one `typedef [public] enum E {...} Alias;`. Values
// {A,1},{B,2} give lines `  A = 1,` and `  B = 2`, so the last has no comma.
std::string Enumeration(const automation::EnumDescription& e, const std::u16string& alias) {
  std::string text =
      alias.empty() ? "enum " + Utf8(e.name) + " {\n" : "typedef [public] enum " + Utf8(e.name) + " {\n";
  for (size_t i = 0; i < e.values.size(); ++i)
    text += "  " + Utf8(e.values[i].first) + " = " + std::to_string(e.values[i].second) +
            (i + 1 < e.values.size() ? ",\n" : "\n");
  return text + "}" + (alias.empty() ? "" : " " + Utf8(alias)) + ";\n\n";
}

}  // namespace

std::string IdlText(const automation::TypeLibrary& library) {
  char lcid[16];
  // At least four hex digits: an lcid of 0x409 is written `0x0409`.
  std::snprintf(lcid, sizeof lcid, "0x%04x", static_cast<unsigned>(library.lcid));
  // The enumerations and their aliases come before the library: an interface names them before their
  // place in the library's order, and widl puts each into the type library where it is first used,
  // which is that place (an alias, then its enumeration, after the interface that first uses it).
  std::string enumerations;
  std::set<std::u16string> used;
  for (const automation::TypeDescription& type : library.types) {
    if (auto* iface = std::get_if<automation::InterfaceDescription>(&type)) {
      for (const MemberDescription& member : iface->members) {
        used.insert(member.resultTypeName);
        for (const automation::ParamDescription& param : member.params)
          used.insert(param.typeName);
      }
    }
  }
  std::set<std::u16string> written;
  // An alias writes its target's values under the alias name. An enumeration some alias targets is
  // skipped here and reaches the text only through that alias. Any other type is not an
  // enumeration and is passed over.
  for (const automation::TypeDescription& type : library.types) {
    std::u16string name, target;
    if (auto* alias = std::get_if<automation::AliasDescription>(&type)) {
      name = alias->name;
      target = alias->target;
    } else if (auto* e = std::get_if<automation::EnumDescription>(&type)) {
      name = target = e->name;
      bool aliased = false;
      for (const automation::TypeDescription& other : library.types) {
        if (auto* a = std::get_if<automation::AliasDescription>(&other); a && a->target == e->name)
          aliased = true;
      }
      if (aliased)
        continue;
    } else {
      continue;
    }
    const automation::EnumDescription* e = library.FindEnum(target);
    // For an unaliased enumeration the target is its own name. The name comparison rejects a
    // FindEnum result filed under another name.
    if (!e || e->name != target)
      throw std::invalid_argument("the alias " + Utf8(name) + " names no enumeration of the library");
    // An alias must be used by its alias name, a plain enumeration by its own name.
    if (!used.count(name))
      throw std::invalid_argument(Utf8(name) +
                                  " is used by no interface, so it would not reach the type library");
    // Two aliases of one enumeration write it once, under whichever alias comes first in the
    // library's order.
    if (written.insert(e->name).second)
      enumerations += Enumeration(*e, name == e->name ? std::u16string() : name);
  }
  std::string text =
      "// Made at build time from the resident program's own description of its type library: not to be "
      "edited.\nimport \"oaidl.idl\";\n\n" +
      enumerations + "[\n  uuid(" + Uuid(library.libid) + "),\n  version(" +
      std::to_string(library.majorVersion) + "." + std::to_string(library.minorVersion) + "),\n  lcid(" +
      lcid + ")" +
      (library.helpString.empty() ? "" : ",\n  helpstring(" + HelpString(library.helpString) + ")") +
      "\n]\nlibrary " + Utf8(library.name) + "\n{\n  importlib(\"stdole2.tlb\");\n\n";
  // The interfaces keep the description's order and follow the importlib line.
  for (const automation::TypeDescription& type : library.types) {
    if (auto* iface = std::get_if<automation::InterfaceDescription>(&type))
      text += Interface(*iface);
  }
  return text + "};\n";
}

}  // namespace bridge
