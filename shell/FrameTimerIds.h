#pragma once
// The main frame's timers; each is single-shot: killed when it fires and armed again explicitly.
namespace shell {

inline constexpr unsigned TIMER_TIMEOUT_SYNC = 100001;
inline constexpr unsigned TIMER_TIMEOUT_RETR = 100002;
inline constexpr unsigned TIMER_TIMEOUT_RETR_START = 100003;
inline constexpr unsigned TIMER_SCHEDULE_SYNC = 100004;
inline constexpr unsigned TIMER_PERIOD_RETR = 100005;
inline constexpr unsigned TIMER_START_CERT = 100006;
inline constexpr unsigned TIMER_PERIOD_ALIMI = 100007;
inline constexpr unsigned TIMER_PERIOD_DURCFG = 100008;
inline constexpr unsigned TIMER_PERIOD_ALIVECHK = 100009;
inline constexpr unsigned TIMER_TIMEOUT_ALIVECHK = 100010;

}  // namespace shell
