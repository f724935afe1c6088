/*
 * Builds a job's ServiceEndpoint from one settings snapshot, taking the broker's host and port
 * while m_bBroker is on, else Host2 and Port2.
 */
#include "core/settings/ServiceEndpoint.h"

#include "core/settings/DurCfg.h"
#include "platform/text/Text.h"

namespace core {

ServiceEndpoint ServiceEndpointOf(const CDurCfg& cfg) {
  ServiceEndpoint endpoint;
  endpoint.host = plat::Utf16ToUtf8(cfg.m_bBroker ? cfg.m_strBroHost1 : cfg.m_strHost2);
  endpoint.port = cfg.m_bBroker ? cfg.m_nBroPort1 : cfg.m_nPort2;
  endpoint.maxBodyLength = cfg.m_nMaxBodyLength;
  endpoint.timeouts = ServiceTimeoutsOf(cfg);
  endpoint.debug = cfg.m_bDebug;
  return endpoint;
}

// A single Get keeps every field from one published snapshot.
ServiceEndpoint CurrentServiceEndpoint() {
  return ServiceEndpointOf(*g_cfgDur.Get());
}

}  // namespace core
