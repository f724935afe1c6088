#pragma once
// Unsent mode: while it is on, checks and reason reports are stored instead of sent. The check path
// turns it on; any server reply whose status byte is not '3' turns it off on whichever worker thread
// the reply arrives.
#include <atomic>

#include "core/settings/SharedText.h"

namespace net {

extern std::atomic<bool> g_bUnsentMode;

// The failure that turned unsent mode on: its code ("%5.5d") and local time ("%Y%m%d%H%M%S"). Every
// check stored while the mode stays on carries these two values.
extern core::CSharedTextA g_strUnsentErrCode;
extern core::CSharedTextA g_strUnsentFailTime;

}  // namespace net
