#pragma once
// Puts the process's LC_NUMERIC into a locale whose decimal point is ',' for one test, and back after.
// The locale is built with localedef into a folder of its own and found through LOCPATH, so neither root
// nor an installed de_DE locale is needed (localedef and the locale sources of the package locales are).
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/TempHome.h"

namespace tvxtest {

class CommaLocale {
 public:
  CommaLocale() {
    const std::string command =
        "localedef -i de_DE -f ISO-8859-1 '" + home_.file("de_DE.ISO-8859-1") + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
      return;
    if (const char* path = std::getenv("LOCPATH"))
      savedPath_ = path;
    ::setenv("LOCPATH", home_.path().c_str(), 1);
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    saved_ = old ? old : "C";
    active_ = std::setlocale(LC_NUMERIC, "de_DE.ISO-8859-1") != nullptr &&
              std::string(std::localeconv()->decimal_point) == ",";
  }
  ~CommaLocale() {
    if (!saved_.empty())
      std::setlocale(LC_NUMERIC, saved_.c_str());
    if (savedPath_)
      ::setenv("LOCPATH", savedPath_->c_str(), 1);
    else
      ::unsetenv("LOCPATH");
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  // False when the locale could not be built or does not use a decimal comma.
  bool active() const { return active_; }

 private:
  TempHome home_;
  std::string saved_;
  std::optional<std::string> savedPath_;
  bool active_ = false;
};

}  // namespace tvxtest
