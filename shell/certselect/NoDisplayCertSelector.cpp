/*
 * Answers every certificate choice as cancelled without opening a window, and logs an error so the
 * log shows why.
 */
#include "shell/certselect/NoDisplayCertSelector.h"

#include "core/logs/DurLogger.h"

namespace shell {

bool NoDisplayCertSelector::Choose(const std::vector<net::CertCandidate>&, const net::CertSelectorOptions&,
                                   const Unlock&, size_t&) {
  core::g_durLogger.Log("no display: the certificate selection window was not shown", nullptr,
                        core::LOG_ERROR);
  return false;
}

}  // namespace shell
