#pragma once
// The ranges in which the settings keep their number keys, shared by the resident program's key table
// (DurCfg.cpp, which the settings window reads) and the diagnosis program, which must wait as long as the
// resident program would.
#include <cstdint>

namespace core {

// A load brings the file's value into the range.
struct SettingRange {
  int64_t low = 0;
  int64_t high = 0;
  constexpr bool Contains(int64_t value) const { return value >= low && value <= high; }
  constexpr int64_t Clamp(int64_t value) const { return value < low ? low : value > high ? high : value; }
};

inline constexpr SettingRange kSyncDbClockRange{0, 23};                 // [Option] SyncDB_Clock, hours
inline constexpr SettingRange kTimeOutRange{3000, 30000};               // [Server] TimeOut, ms
inline constexpr SettingRange kTimeOutConnectRange{5000, 20000};        // [Server] TimeOut_Connect, ms
inline constexpr SettingRange kMaxBodyLengthRange{1 << 20, 256 << 20};  // [Server] MaxBodyLength, bytes
inline constexpr SettingRange kResendCycleRange{1, 30};                 // [SendDur] RetryCycle, minutes
inline constexpr SettingRange kAlimiRetryCycleRange{60, 120};           // [Alimi] RetryCycle, minutes
inline constexpr SettingRange kAlimiWinTimeoutRange{3, 30};             // [Alimi] AlimiWinTimeout, minutes

}  // namespace core
