#pragma once
// The numbers of the picks the two suggestion pop-ups report. They travel as Qt signals to the owner
// that made the pop-up, posted (handled at the owner's next turn of the event loop); the numbers stay
// for the owners' handlers and the logs.
namespace ui {

// A pick in the reason suggestion list (CAutoCompleteDlg).
inline constexpr unsigned WM_SELECT_LB = 0xBD1;
// A pick in a general drop-down list (CDataListDlg) whose owner left its notify flag at 0; the
// personal medication-history input takes it. The number has no other name.
inline constexpr unsigned WM_SELECT_DATALIST_BD2 = 0xBD2;
// A pick in a general drop-down list whose owner set its notify flag; the infectious-disease look-up
// takes it.
inline constexpr unsigned WM_SELECT_DATALIST = 0xBD3;

}  // namespace ui
