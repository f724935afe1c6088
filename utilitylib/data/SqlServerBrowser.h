#pragma once
// The port of a named SQL Server instance, asked of the server's browser service (UDP 1434) the way
// the SQL Server clients ask it, within the login's own bound: the driver's own lookup tries sixteen
// times a second each, whatever time-out the client set.
#include <chrono>
#include <string>

namespace olvix {

// The TCP port that the browser of `host` gives for `instance`, asked again each second until
// `deadline`; 0 when no answer naming that instance came by then (a browser answers only for an
// instance it has). An instance name that cannot be asked for (a NUL, more than 32 bytes) is refused
// with a DataError. Looking up a host name (not an address) is left to the system's resolver.
int BrowseInstancePort(const std::string& host, const std::string& instance,
                       std::chrono::steady_clock::time_point deadline);

}  // namespace olvix
