/*
 * Gives one test its own program folder. The constructor makes a unique folder with mkdtemp, saves
 * the four variables' previous values and points them into that folder. The destructor puts back
 * or unsets each variable and deletes the folder tree. write and read work on paths relative to
 * the folder.
 */
#include "tests/support/TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tvxtest {
namespace {
const char* const kVars[4] = {"TARVENIX_HOME", "TARVENIX_REGISTRY", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"};
}

TempHome::TempHome() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tvxtest-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so tmpl then holds the created folder's name.
  if (mkdtemp(tmpl.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  const std::string values[4] = {path_, path_ + "/registry", path_ + "/config", path_ + "/runtime"};
  for (int i = 0; i < 4; ++i) {
    if (const char* old = std::getenv(kVars[i]))
      saved_[i] = old;
    // Only the config and runtime folders are made here. The home is the folder itself, and the
    // registry path is set but not created.
    if (i >= 2)
      std::filesystem::create_directories(values[i]);
    // A runtime folder is the user's alone (Qt warns at every start about any other mode).
    if (i == 3)
      std::filesystem::permissions(values[i], std::filesystem::perms::owner_all);
    setenv(kVars[i], values[i].c_str(), 1);
  }
}

TempHome::~TempHome() {
  for (int i = 0; i < 4; ++i) {
    if (saved_[i])
      setenv(kVars[i], saved_[i]->c_str(), 1);
    else
      unsetenv(kVars[i]);
  }
  std::error_code ec;
  // Errors go into ec, so a folder that cannot be fully removed never makes the destructor throw.
  std::filesystem::remove_all(path_, ec);
}

std::string TempHome::write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path p = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
  return p.string();
}

std::string TempHome::read(const std::string& name) const {
  std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
  std::ostringstream ss;
  // A missing file leaves the stream unopened, and the copy then yields "".
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace tvxtest
