#pragma once
// What the logger reads at every entry: whether lines are written, whether debug entries count, and
// the folder of the log files. The settings provide it (CDurCfgHolder), so the logger needs nothing of
// them; tests may pass any source.
#include <string>

namespace core {

struct LogSwitches {
  bool log = false;       // [Log] Log: entries are written to the files
  bool debug = false;     // [Log] Debug: debug entries count, and lines go to this run's debug file
  std::u16string logDir;  // the log folder, file names appended to it; empty while unknown
};

class LogSwitchSource {
 public:
  virtual ~LogSwitchSource() = default;
  // The switches as they are now. Called from every thread that logs.
  virtual LogSwitches CurrentLogSwitches() const = 0;
};

}  // namespace core
