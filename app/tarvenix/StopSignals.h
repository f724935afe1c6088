#pragma once
// SIGTERM and SIGINT, the program's stop: from the first code of the program that runs they are held, so
// that one that comes while the libraries are still being set up (tens of milliseconds, longer on a busy
// machine) does not end the process the default way; HandleStopSignals then takes them over, and a signal
// held until then is delivered at once. Only what comes before the program's first code (while the
// dynamic loader maps and links the libraries) still ends it the default way: nothing in the process runs
// then.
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
