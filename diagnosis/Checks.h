#pragma once
// The four server checks of the diagnosis page. The two setting checks compare the configured check
// and sync servers with the service's own host names and ports; the two connect checks open a TCP
// connection to each server (to the broker instead when the broker is used) and close it again,
// sending nothing. Each returns the row's result code (CheckMessages.h).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "diagnosis/DiagSettings.h"
#include "diagnosis/ServiceContacts.h"

namespace diag {

// The service's own host names the settings must name.
struct ServiceHosts {
  std::u16string dur = DUR_SERVER_HOST;
  std::u16string sync = SYNC_SERVER_HOST;
};

// Opens connection tests. TryConnect blocks the calling thread; Cancel may come from any thread.
class Connector {
 public:
  virtual ~Connector() = default;
  // Opens a TCP connection to `host` (a dotted IPv4 address, or a name to look up) at `port` and closes
  // it at once; true when it opened within timeoutMs.
  virtual bool TryConnect(const std::string& host, uint16_t port, uint32_t timeoutMs) = 0;
  // Ends a running TryConnect with false, and makes every later one return false at once.
  virtual void Cancel() = 0;
};

// Called (on the checking thread) when a host is digits and dots but no valid IPv4 address; the page
// then shows kInvalidHostMessage.
using InvalidHostFn = std::function<void()>;

int CheckDurServerSetting(const CDiagSettings& settings, const ServiceHosts& hosts);
int CheckSyncServerSetting(const CDiagSettings& settings, const ServiceHosts& hosts);
int CheckDurServerConnect(const CDiagSettings& settings, const ServiceHosts& hosts, Connector& connector,
                          const InvalidHostFn& invalidHost);
int CheckSyncServerConnect(const CDiagSettings& settings, const ServiceHosts& hosts, Connector& connector,
                           const InvalidHostFn& invalidHost);

// A port text read by its leading digits after blanks ("9201abc" is 9201, "" and "abc" are 0).
long PortFromText(std::u16string_view text);

}  // namespace diag
