#pragma once
// The connection texts handed to the ODBC drivers. A client's value must stay one value: neither
// driver reads quoting the way the ODBC rules write it (FreeTDS ends a braced value at the first "};",
// so a doubled "}}" does not keep it inside; MDBTools takes braces as part of the value and ends it at
// the first ';'), so a value such a driver would read as more than itself is refused with a DataError,
// never passed on.
#include <string>

namespace olvix {

// The port of a server named without one and without an instance, as the SQL Server clients take it.
inline constexpr int kSqlServerDefaultPort = 1433;

struct SqlServerLogin {
  std::u16string host;
  std::u16string port;  // digits, or empty when not named
  std::u16string database;
  std::u16string user;
  std::u16string password;
  std::u16string instance = {};  // a named instance, empty for the default one
};

// "host", "host,port", "host\instance" or "host\instance,port" as the SQL_Server property writes it.
SqlServerLogin SplitServer(const std::u16string& server);

// The login's port: the one named, else the default port (an instance's port is asked of the
// server's browser before). A port that is not a number from 1 to 65535 is refused.
int ServerPort(const SqlServerLogin& login);

// The one protocol version the login speaks. Left to choose ("auto"), the driver tries TDS 7 and, when
// that pre-login gets no answer, logs in again with TDS 5.0, which carries the password unscrambled to
// whatever listens; SQL Server answers a 7.4 login at its own version, so nothing older is needed.
inline constexpr const char* kFreeTdsProtocol = "7.4";

// For the FreeTDS driver, always with the port (the driver's automatic protocol version has no port
// of its own), the protocol version above, and encryption asked for (used where the server offers it):
// every value in braces; a value holding '}' or a NUL, a host that is empty and a port that is not a
// number from 1 to 65535 are refused. The instance is not in the text: the port names it.
std::string FreeTdsConnectionText(const SqlServerLogin& login);

// For the MDBTools driver: the file's path as it stands; a path holding ';', a NUL or "DSN" (which
// the driver takes for a data source name anywhere in the text), or starting with a blank or '{', is
// refused.
std::string MdbToolsConnectionText(const std::string& path);

}  // namespace olvix
