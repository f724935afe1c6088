#pragma once
// What the updates ask of the application shell: its modal message dialog and the start of a program.
// The shell passes its own; tests pass a recording fake.
#include <string>
#include <vector>

namespace net {

class UpdateHost {
 public:
  virtual ~UpdateHost() = default;
  // Shows the program's one-text message dialog (caption "DUR 서비스") and returns when it is closed.
  virtual void ShowMessage(const std::string& text) = 0;
  // Starts the program at `path` (absolute) with `args`; false when it could not be started.
  virtual bool StartProgram(const std::string& path, const std::vector<std::string>& args) = 0;
};

}  // namespace net
