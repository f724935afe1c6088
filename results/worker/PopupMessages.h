#pragma once
// The messages between the result windows and their pop-up worker: thread messages to the worker and
// the window message with which it reports. Their numbers are fixed so logs and tests read the same
// numbers as everywhere else.
#include "platform/threads/Messages.h"

namespace results {

// Thread messages of CPopupThread.
inline constexpr unsigned TM_POPUP_UPDATE = 0x6BC;       // start the program's update check
inline constexpr unsigned TM_POPUP_FILLREASONS = 0x6BD;  // build the rows' reason codes
inline constexpr unsigned TM_POPUP_STOP = 0x6BE;         // wParam 1: stop the update's sync thread

// Window message of the worker: (1, 100) the update check could not start; (2, 101) the reason codes
// are built.
inline constexpr unsigned WM_POPUP_WORKDONE = 0x720;
inline constexpr plat::WParam kWorkDoneUpdate = 1;
inline constexpr plat::LParam kUpdateNotStarted = 100;
inline constexpr plat::WParam kWorkDoneReasons = 2;
inline constexpr plat::LParam kReasonsBuilt = 101;

}  // namespace results
