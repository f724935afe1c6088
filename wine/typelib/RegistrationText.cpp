/*
 * Makes the regedit texts and the served-class C++ source from the class list and the type library
 * description. RegistrationText writes, for each class, the ProgID keys (shared views only), the
 * CLSID keys with the @DLL@ server mark, and the interface keys pointing at the automation proxy
 * and the library. It ends with the type library's version keys and its locale-0 file key.
 * UnregistrationText deletes the same keys under both roots, and the whole libid key. Key and Str
 * build each section.
 */
#include "wine/typelib/RegistrationText.h"

#include <cstdio>

#include "platform/text/Text.h"

namespace bridge {

namespace {

// The automation marshaler, which makes a dispatch interface's proxy from its type library.
constexpr char kAutomationProxy[] = "{00020424-0000-0000-C000-000000000046}";
constexpr char kClasses[] = R"(HKEY_LOCAL_MACHINE\Software\Classes)";
// The Wow32 view puts its CLSID and Interface keys under this root.
constexpr char kWow32Classes[] = R"(HKEY_LOCAL_MACHINE\Software\Classes\Wow6432Node)";

std::string Utf8(const std::u16string& text) {
  return plat::Utf16ToUtf8(text);
}

// A string value of a regedit file.
std::string Str(const std::string& text) {
  // Escapes `"` and `\`: the text C:\a becomes "C:\\a". Key paths are written without this
  // escaping.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

// A section header, then one line per value; an empty name writes `@`, the key's default value.
// The value must already be formatted, as Str does, and the blank line closes the section.
std::string Key(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text = "[" + path + "]\n";
  for (const auto& [name, value] : values)
    text += (name.empty() ? "@" : Str(name)) + "=" + value + "\n";
  return text + "\n";
}

// Major and minor in decimal, e.g. 1.0.
std::string Version(const automation::TypeLibrary& library) {
  return std::to_string(library.majorVersion) + "." + std::to_string(library.minorVersion);
}

// The key of the library's files for every locale ("0"): the one a lookup in any locale ends at, and
// the one Wine's automation marshaler reads (the system's own registration would use the library's
// locale, 409, which the marshaler never finds).
std::string LocaleKey(const automation::TypeLibrary& library) {
  // For version 1.0 this is ...\TypeLib\<libid>\1.0\0; the platform's win32 or win64 subkey goes
  // under it.
  return std::string(kClasses) + "\\TypeLib\\" + Utf8(library.libid.ToString()) + "\\" + Version(library) +
         "\\0";
}

// A GUID as C++ initialiser of a GUID structure.
std::string GuidInitialiser(const automation::Guid& guid) {
  // The first four bytes are joined, first byte highest, into the Data1 literal, the next two into
  // Data2, the next two into Data3, and the last eight become the byte array.
  const auto& b = guid.bytes;
  char text[128];
  std::snprintf(
      text, sizeof text,
      "{0x%02X%02X%02X%02X, 0x%02X%02X, 0x%02X%02X, {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, "
      "0x%02X, 0x%02X}}",
      b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

std::string WideLiteral(const std::u16string& text) {
  std::string out = "L\"";
  for (char16_t c : text) {
    // Printable ASCII but `"` and `\` is copied. Anything else becomes \xNNNN, and the literal is
    // closed and reopened as `" L"` so that a following hex-digit character is not taken into the
    // escape. The adjacent wide literals concatenate: "a", U+00E9, "b" gives L"a\x00E9" L"b".
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, R"(\x%04X" L")", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string RegistrationText(const automation::TypeLibrary& library,
                             const std::vector<check::QuvaDurClass>& classes, RegistryView view) {
  // Only Wow32 is under Wow6432Node. Native and Win32Prefix both use the plain Classes root.
  const std::string root = view == RegistryView::Wow32 ? kWow32Classes : kClasses;
  // The Wow32 file skips the ProgIDs and the version keys, which the native file of the same
  // prefix already writes.
  const bool shared = view != RegistryView::Wow32;  // the ProgIDs and the type library's own keys
  const std::string libid = Utf8(library.libid.ToString());
  std::string text = "Windows Registry Editor Version 5.00\n\n";
  for (const check::QuvaDurClass& c : classes) {
    const std::string progId = Utf8(c.progId);
    const std::string clsid = Utf8(c.clsid.ToString());
    if (shared) {
      text += Key(std::string(kClasses) + "\\" + progId, {{"", Str(progId)}});
      text += Key(std::string(kClasses) + "\\" + progId + "\\CLSID", {{"", Str(clsid)}});
    }
    const std::string key = root + "\\CLSID\\" + clsid;
    text += Key(key, {{"", Str(progId)}});
    text += Key(key + "\\ProgID", {{"", Str(progId)}});
    // The @DLL@ mark is replaced with the library's path when the file is imported.
    text += Key(key + "\\InprocServer32", {{"", Str(kDllMark)}, {"ThreadingModel", Str("Both")}});
    text += Key(key + "\\TypeLib", {{"", Str(libid)}});
    const std::string iface = root + "\\Interface\\" + Utf8(c.iid.ToString());
    text += Key(iface, {{"", Str(Utf8(c.interfaceName))}});
    text += Key(iface + "\\ProxyStubClsid32", {{"", Str(kAutomationProxy)}});
    text += Key(iface + "\\TypeLib", {{"", Str(libid)}, {"Version", Str(Version(library))}});
  }
  const std::string version = std::string(kClasses) + "\\TypeLib\\" + libid + "\\" + Version(library);
  if (shared) {
    text += Key(version, {{"", Str(Utf8(library.helpString))}});
    text += Key(version + "\\FLAGS", {{"", Str("0")}});
    text += Key(version + "\\HELPDIR", {{"", Str(kHelpDirMark)}});
  }
  // Native writes win64; Wow32 and Win32Prefix both write win32. A 64-bit prefix that imports both
  // files therefore gets both subkeys.
  const char* system = view == RegistryView::Native ? "\\win64" : "\\win32";
  text += Key(LocaleKey(library) + system, {{"", Str(kTlbMark)}});
  return text;
}

std::string UnregistrationText(const automation::TypeLibrary& library,
                               const std::vector<check::QuvaDurClass>& classes) {
  std::string text = "Windows Registry Editor Version 5.00\n\n";
  for (const check::QuvaDurClass& c : classes) {
    // `[-path]` deletes a key with all its subkeys. The ProgID lives only under the shared root,
    // but CLSID and Interface keys are removed under both roots whichever registration was
    // imported.
    text += "[-" + std::string(kClasses) + "\\" + Utf8(c.progId) + "]\n";
    for (const char* root : {kClasses, kWow32Classes}) {
      text += "[-" + std::string(root) + "\\CLSID\\" + Utf8(c.clsid.ToString()) + "]\n";
      text += "[-" + std::string(root) + "\\Interface\\" + Utf8(c.iid.ToString()) + "]\n";
    }
  }
  // The whole libid key goes, with every version under it.
  return text + "[-" + kClasses + "\\TypeLib\\" + Utf8(library.libid.ToString()) + "]\n";
}

std::string ServedClassesSource(const std::vector<check::QuvaDurClass>& classes) {
  std::string text =
      "// Made at build time from the resident program's class registration: not to be edited.\n"
      "#include \"wine/dll/ServedClasses.h\"\n\nnamespace bridge {\n\nconst ServedClass kServedClasses[] = "
      "{\n";
  for (const check::QuvaDurClass& c : classes)
    text += "    {" + WideLiteral(c.progId) + ", " + GuidInitialiser(c.clsid) + ", " +
            GuidInitialiser(c.iid) + "},\n";
  // The count is the size of the class list, so it always matches the rows written above.
  return text + "};\nconst size_t kServedClassCount = " + std::to_string(classes.size()) +
         ";\n\n}  // namespace bridge\n";
}

}  // namespace bridge
