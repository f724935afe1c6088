#pragma once
// What the transport asks of the application shell: the hidden main window that worker threads post
// their completions to, and the start of a component sync when the server asks for one. The shell
// installs both at start-up; tests install fakes.
#include <atomic>
#include <string>

#include "platform/UiPost.h"

namespace net {

class ShellServices {
 public:
  virtual ~ShellServices() = default;
  // Starts the component sync on the calling thread with the requester's reason text (UTF-8);
  // returns the start's code.
  virtual int StartSyncUser(const std::string& reason) = 0;
};

void SetShellServices(ShellServices* services);
ShellServices* GetShellServices();

// The main frame's window: owner of the check and keep-alive threads. Null while there is none.
extern std::atomic<plat::MessageTarget*> g_hMainWnd;

}  // namespace net
