#pragma once
// Where and how one job talks to the service: the check server, or the broker while [Broker] Broker is
// on, with the longest reply body it reads, its time-outs and the debug switch. A job takes it from the
// settings once, where it starts, and hands it to the transport, which never reads the settings itself.
#include <cstdint>
#include <string>

#include "core/settings/ServiceTimeouts.h"

namespace core {

class CDurCfg;

struct ServiceEndpoint {
  std::string host;  // UTF-8: [Broker] BRO_Host1 with the broker, else [Server] Host2
  int port = 0;      // [Broker] BRO_Port1 with the broker, else [Server] Port2
  // [Server] MaxBodyLength: a reply announcing a longer body ends the exchange before anything is
  // allocated.
  uint32_t maxBodyLength = 16u << 20;
  ServiceTimeouts timeouts;  // [Server] TimeOut_Connect and TimeOut
  bool debug = false;        // [Log] Debug: the reply is dumped and a check's timing trace logged
};

// The endpoint that `cfg` gives.
ServiceEndpoint ServiceEndpointOf(const CDurCfg& cfg);
// The endpoint of the published settings (g_cfgDur), for a job that starts now.
ServiceEndpoint CurrentServiceEndpoint();

}  // namespace core
