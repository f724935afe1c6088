#pragma once
// Unsent mode: while it is on, checks and reason reports are stored instead of sent. The check path
// turns it on; any server reply whose status byte is not '3' turns it off on whichever worker thread
// the reply arrives.
#include <atomic>

namespace net {

extern std::atomic<bool> g_bUnsentMode;

}  // namespace net
