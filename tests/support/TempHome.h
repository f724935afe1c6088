#pragma once
// A temporary program folder for one test: creates a fresh folder, points TARVENIX_HOME and
// TARVENIX_REGISTRY (and XDG_CONFIG_HOME / XDG_RUNTIME_DIR, the runtime folder owner-only as a
// session's is) into it, and removes it afterwards.
#include <optional>
#include <string>

namespace tvxtest {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Writes raw bytes to a file under the folder (parents created); returns its full path.
  std::string write(const std::string& name, const std::string& bytes) const;
  // Reads a whole file as bytes ("" when missing).
  std::string read(const std::string& name) const;

 private:
  std::string path_;
  std::optional<std::string> saved_[4];  // each variable's value before, none when it was unset
};

}  // namespace tvxtest
