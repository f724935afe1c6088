/*
 * Converts the settings' millisecond time-outs into a ServiceTimeouts value, connect first, then
 * answer.
 */
#include "core/settings/ServiceTimeouts.h"

#include "core/settings/DurCfg.h"

namespace core {

ServiceTimeouts ServiceTimeoutsOf(const CDurCfg& cfg) {
  return ServiceTimeouts{std::chrono::milliseconds(cfg.m_nTimeOutConnect),
                         std::chrono::milliseconds(cfg.m_nTimeOut)};
}

}  // namespace core
