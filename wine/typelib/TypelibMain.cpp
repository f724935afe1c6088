// tvx-wine-typelib <folder>: writes what the bridge takes from the resident program's own class
// registration and type library description at build time: QuvaDur.idl (for widl), the regedit
// templates register.reg.in, register-wow32.reg.in and register-win32.reg.in, unregister.reg, and
// ServedClasses.cpp (the library's table of its classes). Each file is replaced only when its text changes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "check/objects/QuvaDurClasses.h"
#include "wine/typelib/IdlText.h"
#include "wine/typelib/RegistrationText.h"

namespace {

bool WriteIfChanged(const std::filesystem::path& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream old;
  old << in.rdbuf();
  if (in && old.str() == text)
    return true;
  const std::filesystem::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
      return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tvx-wine-typelib <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const automation::TypeLibrary& library = check::QuvaDurTypeLibrary();
  const std::vector<check::QuvaDurClass> classes = check::QuvaDurClassInterfaces();
  try {
    const std::pair<const char*, std::string> files[] = {
        {"QuvaDur.idl", bridge::IdlText(library)},
        {"register.reg.in", bridge::RegistrationText(library, classes, bridge::RegistryView::Native)},
        {"register-wow32.reg.in", bridge::RegistrationText(library, classes, bridge::RegistryView::Wow32)},
        {"register-win32.reg.in",
         bridge::RegistrationText(library, classes, bridge::RegistryView::Win32Prefix)},
        {"unregister.reg", bridge::UnregistrationText(library, classes)},
        {"ServedClasses.cpp", bridge::ServedClassesSource(classes)},
    };
    std::filesystem::create_directories(folder);
    for (const auto& [name, text] : files) {
      if (!WriteIfChanged(folder / name, text)) {
        std::fprintf(stderr, "tvx-wine-typelib: cannot write %s\n", (folder / name).c_str());
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tvx-wine-typelib: %s\n", e.what());
    return 1;
  }
  return 0;
}
