#pragma once
// SQLite files that libolvix.so reaches as SQL Server databases, so that its ODBC paths run without a
// server: an ODBC driver list of the test program's own (ODBCSYSINI, set once for the process, since
// the driver manager keeps what it read) gives the name "FreeTDS" to SQLite's ODBC driver, and
// DB_Connection's SQL Server connection text ("DRIVER={FreeTDS};...;DATABASE={name};...") then opens
// the SQLite file that driver takes the database value for. It keeps the value's braces as part of the
// file name, relative to the working folder: the database "src" is the file "{src}" in the test's home,
// where the test works while this lives. A program using it reaches no real FreeTDS.
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/fixtures/TempHome.h"

namespace tvxtest {

class SqliteBehindFreeTds {
 public:
  explicit SqliteBehindFreeTds(const TempHome& home) : m_home(home.path()) {
    static const DriverList list;
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd))
      m_savedCwd = cwd;
    m_ready = list.written && ::chdir(m_home.c_str()) == 0;
  }
  ~SqliteBehindFreeTds() {
    if (!m_savedCwd.empty())
      (void)!::chdir(m_savedCwd.c_str());
  }
  SqliteBehindFreeTds(const SqliteBehindFreeTds&) = delete;
  SqliteBehindFreeTds& operator=(const SqliteBehindFreeTds&) = delete;

  bool Ready() const { return m_ready; }
  // The file behind the database `name`.
  std::string File(const std::string& name) const { return m_home + "/{" + name + "}"; }

 private:
  // The driver list in a folder of its own for the rest of the process.
  struct DriverList {
    DriverList() {
      std::string folder = (std::filesystem::temp_directory_path() / "olvix-odbc-XXXXXX").string();
      if (!::mkdtemp(folder.data()))
        return;
      path = folder;
      std::ofstream(path + "/odbcinst.ini")
          << "[FreeTDS]\nDescription=SQLite's ODBC driver in FreeTDS's place\nDriver=libsqlite3odbc.so\n";
      written = ::setenv("ODBCSYSINI", path.c_str(), 1) == 0;
    }
    ~DriverList() {
      std::error_code ignored;
      if (!path.empty())
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
    bool written = false;
  };

  std::string m_home;
  std::string m_savedCwd;
  bool m_ready = false;
};

}  // namespace tvxtest
