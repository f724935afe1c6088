/*
 * Defines the unsent-mode flag and its two failure texts.
 */
#include "net/transport/UnsentMode.h"

namespace net {

std::atomic<bool> g_bUnsentMode{false};
core::CSharedTextA g_strUnsentErrCode;
core::CSharedTextA g_strUnsentFailTime;

}  // namespace net
