#pragma once
// The process-wide lock count that automation objects hold while they live, so that a server
// started for automation stays up while any client object exists and may leave when the last one
// goes. AutomationObject takes it in its constructor and releases it in its destructor; an in-process
// library answers "can it be unloaded" with Count() == 0.
#include <functional>

namespace automation {

class ServerLock {
 public:
  static void Lock();
  static void Unlock();  // the unlock that reaches zero runs the idle handler
  static int Count();
  // The handler for "no object left" (the program decides whether to quit); returns the old one.
  static std::function<void()> SetIdleHandler(std::function<void()> handler);
};

}  // namespace automation
