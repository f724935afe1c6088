#pragma once
// What a Wine prefix's registry needs to serve the classes through the bridge, as regedit files made
// at build time from the program's own class registration and type library description: each ProgID
// with its CLSID, each CLSID with its in-process server (the bridge library, callable from any
// apartment), each dispatch interface with the standard automation proxy and its type library, and the
// type library itself; and the file that takes exactly that away again.
//
// A registration file is a template: `tarvenix-wine register` puts the prefix's own Windows paths in
// place of @DLL@ (the library), @TLB@ (the type library) and @HELPDIR@ (the type library's folder),
// and has regedit import it.
#include <string>
#include <vector>

#include "automation/TypeLibrary.h"
#include "check/objects/QuvaDurClasses.h"

namespace bridge {

// Which programs a registration serves: in a 64-bit prefix the 64-bit ones (its native view) or the
// 32-bit ones (their CLSID and Interface keys apart under Wow6432Node; ProgIDs and type libraries are
// shared between the views); in a 32-bit prefix (WINEARCH=win32) its 32-bit ones, in its only view.
enum class RegistryView {
  Native,
  Wow32,
  Win32Prefix,
};

inline constexpr char kDllMark[] = "@DLL@";
inline constexpr char kTlbMark[] = "@TLB@";
inline constexpr char kHelpDirMark[] = "@HELPDIR@";

std::string RegistrationText(const automation::TypeLibrary& library,
                             const std::vector<check::QuvaDurClass>& classes, RegistryView view);
std::string UnregistrationText(const automation::TypeLibrary& library,
                               const std::vector<check::QuvaDurClass>& classes);

// The library's own table of the classes it serves (wine/dll/ServedClasses.h): a C++ source.
std::string ServedClassesSource(const std::vector<check::QuvaDurClass>& classes);

}  // namespace bridge
