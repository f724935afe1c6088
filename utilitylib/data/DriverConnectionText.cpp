/*
 * Builds the ODBC connection texts for the FreeTDS and MDBTools drivers, and splits a SQL Server
 * name into host, instance and port. A SqlServerLogin made by SplitServer and then given its
 * database and credentials goes through ServerPort into FreeTdsConnectionText. Every client value
 * there passes through Braced, which throws a DataError for a value the driver would end early.
 */
#include "utilitylib/data/DriverConnectionText.h"

#include <algorithm>
#include <string_view>

#include "platform/text/Text.h"
#include "utilitylib/data/DataSource.h"

namespace olvix {
namespace {

// A value in braces; what the driver would end early is refused.
std::string Braced(const char* key, const std::u16string& value) {
  // The length 2 puts the NUL into the set; without it the literal would stop at its NUL and only
  // '}' would be searched.
  if (value.find_first_of(u"}\0", 0, 2) != std::u16string::npos)
    throw DataError(std::string("the value of ") + key + " holds a character the driver cannot take");
  return std::string(key) + "={" + plat::Utf16ToUtf8(value) + "};";
}

}  // namespace

SqlServerLogin SplitServer(const std::u16string& server) {
  SqlServerLogin login;
  login.host = plat::TrimBlanks16(server);
  // The port is split off before the instance, so "db\sales,1500" gives port "1500", then host
  // "db" and instance "sales".
  if (const size_t comma = login.host.find(u','); comma != std::u16string::npos) {
    login.port = plat::TrimBlanks16(std::u16string_view(login.host).substr(comma + 1));
    login.host = plat::TrimBlanks16(std::u16string_view(login.host).substr(0, comma));
  }
  if (const size_t slash = login.host.find(u'\\'); slash != std::u16string::npos) {
    login.instance = plat::TrimBlanks16(std::u16string_view(login.host).substr(slash + 1));
    login.host = plat::TrimBlanks16(std::u16string_view(login.host).substr(0, slash));
  }
  return login;
}

int ServerPort(const SqlServerLogin& login) {
  if (login.port.empty())
    return kSqlServerDefaultPort;
  // Five digits at most keeps stol in range; anything else becomes 0, which is refused below, as
  // "0" or "70000" are.
  const bool digits =
      login.port.size() <= 5 &&
      std::all_of(login.port.begin(), login.port.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
  const long port = digits ? std::stol(plat::Utf16ToUtf8(login.port)) : 0;
  if (port < 1 || port > 65535)
    throw DataError("the server's port is not a port number");
  return static_cast<int>(port);
}

std::string FreeTdsConnectionText(const SqlServerLogin& login) {
  if (login.host.empty())
    throw DataError("no server is named");
  return "DRIVER={FreeTDS};" + Braced("SERVER", login.host) + "PORT=" + std::to_string(ServerPort(login)) +
         ";" + Braced("DATABASE", login.database) + Braced("UID", login.user) +
         Braced("PWD", login.password) + "ClientCharset=UTF-8;TDS_Version=" + kFreeTdsProtocol +
         ";Encryption=request;";
}

std::string MdbToolsConnectionText(const std::string& path) {
  // front() is only read once the empty test has failed, by the short-circuit order of the ||.
  const bool refused = path.empty() || path.find_first_of(std::string(";\0", 2)) != std::string::npos ||
                       path.find("DSN") != std::string::npos ||
                       std::string_view(" \t\n\r\v\f{").find(path.front()) != std::string_view::npos;
  if (refused)
    throw DataError("the file's path cannot be handed to the driver");
  return "DRIVER={MDBTools};DBQ=" + path + ";";
}

}  // namespace olvix
