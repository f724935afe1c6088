/*
 * Implements the four row checks. The setting checks compare the configured host and port text
 * with the service's expected values and return the row's own failure code. The connect checks
 * choose the broker or the server, reject a bad host or port without connecting, and otherwise ask
 * the Connector. The dur and sync variants share SettingCheck and ConnectCheck and differ only in
 * the fields and codes they pass.
 */
#include "diagnosis/Checks.h"

#include <arpa/inet.h>

#include <chrono>

#include "core/settings/ServiceTimeouts.h"
#include "diagnosis/CheckMessages.h"
#include "platform/text/Text.h"

namespace diag {
namespace {

int SettingCheck(const std::u16string& host, const std::u16string& port, const std::u16string& expectedHost,
                 const char16_t* expectedPort, int hostWrong, int portWrong) {
  // Compared exactly: letter case, blanks and leading zeros all count as different.
  if (host != expectedHost)
    return hostWrong;
  // The host is checked first, so when both the host and the port are wrong the row reports
  // hostWrong.
  if (port != expectedPort)
    return portWrong;
  return kCheckOk;
}

bool IsDigitsAndDots(std::string_view host) {
  if (host.empty())
    return false;
  for (char c : host) {
    if (c != '.' && (c < '0' || c > '9'))
      return false;
  }
  return true;
}

bool Reachable(const std::u16string& host16, const std::u16string& portText,
               std::chrono::milliseconds timeout, Connector& connector, const InvalidHostFn& invalidHost) {
  const std::string host = plat::Utf16ToUtf8(host16);
  if (IsDigitsAndDots(host)) {
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1) {
      if (invalidHost)
        invalidHost();
      return false;
    }
  }
  // "9201abc" gives 9201, while "" gives 0 and "-5" gives -5; the range test below refuses both of
  // the last two.
  const long port = PortFromText(portText);
  // An empty host or a port no TCP connection can have fails without a connection attempt.
  if (host.empty() || port <= 0 || port > 65535)
    return false;
  return connector.TryConnect(host, static_cast<uint16_t>(port), core::TimerMs(timeout));
}

int ConnectCheck(const CDiagSettings& s, const std::u16string& serviceHost, const std::u16string& servicePort,
                 Connector& connector, const InvalidHostFn& invalidHost, int unreachable,
                 int brokerUnreachable) {
  // A connect test waits as long as the resident program's connect would.
  const std::chrono::milliseconds timeout = core::ServiceTimeoutsOf(s.resident).connect;
  // With the broker on, both connect rows test the same broker host and port, and a failure
  // returns the row's broker code instead of its server code.
  if (s.UseBroker()) {
    return Reachable(s.resident.m_strBroHost1, s.m_strBroPort1, timeout, connector, invalidHost)
               ? kCheckOk
               : brokerUnreachable;
  }
  return Reachable(serviceHost, servicePort, timeout, connector, invalidHost) ? kCheckOk : unreachable;
}

}  // namespace

// Skips spaces and tabs, takes one optional sign, then adds up digits until the first non-digit; "
// +80x" gives 80. Stopping once the value passes 1000000 keeps a long run of digits from growing
// further, and any value above 65535 is refused by Reachable anyway.
long PortFromText(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
    negative = text[i++] == u'-';
  long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > 1000000)
      break;  // far past any port already
  }
  return negative ? -value : value;
}

int CheckDurServerSetting(const CDiagSettings& s, const ServiceHosts& hosts) {
  // Host2 and Port2 hold the check server, so they are compared with hosts.dur and
  // DUR_SERVER_PORT.
  return SettingCheck(s.resident.m_strHost2, s.m_strPort2, hosts.dur, DUR_SERVER_PORT, kDurHostWrong,
                      kDurPortWrong);
}

int CheckSyncServerSetting(const CDiagSettings& s, const ServiceHosts& hosts) {
  return SettingCheck(s.resident.m_strHost1, s.m_strPort1, hosts.sync, SYNC_SERVER_PORT, kSyncHostWrong,
                      kSyncPortWrong);
}

int CheckDurServerConnect(const CDiagSettings& s, const ServiceHosts& hosts, Connector& connector,
                          const InvalidHostFn& invalidHost) {
  return ConnectCheck(s, hosts.dur, s.m_strPort2, connector, invalidHost, kDurUnreachable,
                      kDurBrokerUnreachable);
}

int CheckSyncServerConnect(const CDiagSettings& s, const ServiceHosts& hosts, Connector& connector,
                           const InvalidHostFn& invalidHost) {
  return ConnectCheck(s, hosts.sync, s.m_strPort1, connector, invalidHost, kSyncUnreachable,
                      kSyncBrokerUnreachable);
}

}  // namespace diag
