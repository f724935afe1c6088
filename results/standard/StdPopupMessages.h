#pragma once
// The messages between the standard result window and its two grids. They are sent (handled before
// the sender goes on); their numbers are kept so that logs and tests read the same numbers as the
// window's other messages (PopupMessages.h, WM_POPUP_RELOADREASONS in ReasonLibraryHost.h).
#include "platform/threads/Messages.h"

namespace results {

inline constexpr unsigned WM_POPUP_LOADROWS = 0x463;       // window -> result grid: build the rows
inline constexpr unsigned WM_POPUP_ROWCHANGED = 0x464;     // result grid -> window: (row, 1 when lists ready)
inline constexpr unsigned WM_POPUP_ROWSELECTED = 0x466;    // result grid -> window: (row) a pick changed it
inline constexpr unsigned WM_POPUP_REASONEDITED = 0x467;   // result grid -> window: (row) a typed text
inline constexpr unsigned WM_POPUP_REDRAWREASON = 0x468;   // window -> result grid: (row, 1) or all (0)
inline constexpr unsigned WM_POPUP_DETAILCHANGED = 0x469;  // detail grid -> window: (row, 1 coded pick)
inline constexpr unsigned WM_POPUP_DETAILREASON = 0x46A;   // detail grid -> window: (row) a typed text
inline constexpr unsigned WM_POPUP_ENABLEBATCH = 0x470;    // (11): check box 1120 enabled
inline constexpr unsigned WM_POPUP_DISABLEBATCH = 0x471;   // (11): check box 1120 disabled
inline constexpr unsigned WM_POPUP_CLEARREASON = 0x474;    // a refused typed text leaves the grids

// wParam of WM_POPUP_ENABLEBATCH and WM_POPUP_DISABLEBATCH.
inline constexpr plat::WParam kBatchBoxId = 11;

}  // namespace results
