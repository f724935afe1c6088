/*
 * Forwards debug messages and codes to the program log without a source name.
 */
#include "check/objects/DebugLog.h"

#include "core/logs/DurLogger.h"

namespace check {

void LogDebug(const std::string& message, int code) {
  core::g_durLogger.Log(message, nullptr, core::LOG_DEBUG, code);
}

}  // namespace check
