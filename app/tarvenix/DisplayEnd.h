#pragma once
// When the display ends before the session bus (the X server ends first at some log-outs), Qt's platform
// plugin ends the process itself, with exit(1) from inside the event loop: nothing else in the program
// ends it from there. While armed (the run of the loop), that end is turned into the end of a log-out:
// the log says why, the program closes as when the session bus ends (CQuvaDurApp::ExitInstance: the
// frame's close, the bus server, the workers, the certificate layer, the instance lock) and ends with 0.
// The windows and their loops are not unwound: the display that showed them is gone.
namespace shell {
class CQuvaDurApp;
}

namespace tarvenix {

class DisplayEndExit {
 public:
  explicit DisplayEndExit(shell::CQuvaDurApp& app);
  // Disarmed: the loop returned the ordinary way.
  ~DisplayEndExit();
  DisplayEndExit(const DisplayEndExit&) = delete;
  DisplayEndExit& operator=(const DisplayEndExit&) = delete;
};

}  // namespace tarvenix
