#pragma once
// The notice fetch: asks the service for the newest notice after the last one shown here ("N1300"),
// checks it, archives it in "Alimi.Hist", advances Sched.ini [Alimi] LastMsgNo and shows it in the
// main frame's notifier. Only numbers of digits are taken; a notice whose number Sched.ini cannot
// record (a file the user may not write) is shown once a session, and the failed write logged. The notice
// timer runs it every [Alimi] RetryCycle minutes and the automation method RequestAlimi on demand, both on
// the user-interface thread; the exchange blocks that thread for at most the request's time-outs.
#include "net/notices/NoticeOwner.h"
#include "platform/time/Clock.h"

namespace net {

// 12006 while the owner's background send thread exists, 13001 without an institution code, 12002
// when the certificate login is not valid outside broker mode, -3 when the archive cannot be read or
// written (the notice is then neither shown nor counted as shown), else 0: a notice was shown, the
// reply held none, or the notice was refused by a rule (logged). `clock` gives today's date for the
// age of a notice.
int TransmitAlimi(NoticeOwner& owner, const plat::Clock& clock = plat::SystemClock());

}  // namespace net
