#pragma once
// Data sources through unixODBC: an Access file read-only through the MDBTools driver, and SQL
// Server through FreeTDS with a bounded login (also against a server that takes the connection and
// never answers). The connection texts (DriverConnectionText.h) are never logged or shown.
#include <memory>
#include <string>

#include "utilitylib/data/DataSource.h"

namespace olvix {

inline constexpr int kLoginTimeoutSeconds = 15;

// `path` read-only (writing fails with a DataError).
std::unique_ptr<IDataSource> OpenAccessSource(const std::string& path);
// `server` as "host" or "host,port"; the login is given up after `loginTimeoutSeconds` (more than 0:
// the connection gives kLoginTimeoutSeconds for a time-out of 0 or less).
std::unique_ptr<IDataSource> OpenSqlServerSource(const std::u16string& server, const std::u16string& database,
                                                 const std::u16string& user, const std::u16string& password,
                                                 int loginTimeoutSeconds);
// Any driver's connection text, as an embedding program (or a test) makes it.
std::unique_ptr<IDataSource> OpenOdbcSource(const std::string& connectionText, bool readOnly);
// True when the file starts as a Jet or ACE database does.
bool IsAccessFile(const std::string& path);

}  // namespace olvix
