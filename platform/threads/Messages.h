#pragma once
// Thread and window message numbers. They keep one fixed numbering (user message base 0x400 plus an
// offset) so that logs, tests and the handlers read the same numbers as the protocol description.
#include <cstdint>

namespace plat {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;

inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_QUIT = 0x0012;
inline constexpr unsigned WM_COMMAND = 0x0111;  // wParam: the command id
inline constexpr unsigned WM_USER = 0x0400;

// Thread messages of the socket worker threads.
inline constexpr unsigned WM_SOCK_CONNECT = WM_USER + 0x0A;
inline constexpr unsigned WM_DB_CHECKVERSION = WM_USER + 0x0B;
inline constexpr unsigned WM_DUR_SENDREQUEST = WM_USER + 0x0D;
inline constexpr unsigned WM_DUR_SENDALIVE = WM_USER + 0x11;
inline constexpr unsigned WM_DUR_SENDALIVE2 = WM_USER + 0x17;
inline constexpr unsigned WM_ALIVE_SEND = WM_USER + 0x22;

// Window messages posted to an owner window.
inline constexpr unsigned WM_DUR_COMPLETE = WM_USER + 0x0E;
inline constexpr unsigned WM_DB_REPLY = WM_USER + 0x0F;
inline constexpr unsigned WM_DUR_REPLY = WM_USER + 0x10;
inline constexpr unsigned WM_DUR_PINGDONE = WM_USER + 0x12;
inline constexpr unsigned WM_CONFIG_APPLIED = WM_USER + 0x14;
inline constexpr unsigned WM_RETRYCYCLE_CHANGED = WM_USER + 0x16;
inline constexpr unsigned WM_ALIMICYCLE_CHANGED = WM_USER + 0x18;
inline constexpr unsigned WM_DB_COMPLETE = WM_USER + 0x1E;
inline constexpr unsigned WM_DB_PROGRESS = WM_USER + 0x1F;
inline constexpr unsigned WM_ALIVE_REPLY = WM_USER + 0x20;
inline constexpr unsigned WM_ALIVE_COMPLETE = WM_USER + 0x21;
inline constexpr unsigned WM_COMPONENT_UPDATED = WM_USER + 0x23;
inline constexpr unsigned WM_DB_ALIVE = WM_USER + 0x29;

// The name of a message number for log lines ("WM_DUR_COMPLETE"), or "0x....".
const char* MessageName(unsigned id);

}  // namespace plat
