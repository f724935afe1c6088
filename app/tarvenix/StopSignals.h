#pragma once
// SIGTERM and SIGINT, the program's stop: the starter "tarvenix" (TarvenixLauncher.cpp) holds them from its
// first instruction and the hold stays across its exec of this program; when this program is started
// directly, they are held from its first code that runs. Either way one that comes while the libraries
// are still being set up (tens of milliseconds, longer on a busy machine) does not end the process the
// default way: HandleStopSignals takes them over, and a signal held until then is delivered at once.
#include <csignal>

namespace tarvenix {

// Installs the handler and lets the signals through: from then on a stop sets StopRequested() and makes
// StopPipe() readable. False when the pipe cannot be made. Called first thing in main.
bool HandleStopSignals();

// Set once a stop was asked for (read by the start between its steps).
const volatile std::sig_atomic_t& StopRequested();
// The end of the pipe that a stop writes a byte to (for the event loop's notifier, which reads it).
int StopPipe();

}  // namespace tarvenix
