#pragma once
// The start-up and shutdown of tarvenix. The steps run in a fixed order, each ending the start when it
// fails; today the program starts as the automation server: the settings from the program folder, the
// log, the error-code table, the local tables, and the three automation classes served on the session
// bus. "Regserver" and "Unregserver" only write or remove the bus registration and end.
//
// The command line carries the switches "Embedding", "Automation", "Regserver" and "Unregserver",
// each written with "/" or "-" in front, in any case.
#include <QString>
#include <QStringList>
#include <memory>

#include "automation/ClassRegistry.h"

namespace automation::bus {
class AutomationServer;
}

namespace shell {

class CQuvaDurApp {
 public:
  enum class Mode {
    Run,         // the resident program (also when started for automation)
    Regserver,   // write the bus registration and end
    Unregserver  // remove it and end
  };

  // The switches of a command line (the program name first, as argv).
  static Mode ModeOf(const QStringList& arguments);
  static bool StartedForAutomation(const QStringList& arguments);

  explicit CQuvaDurApp(QStringList arguments, QString serviceName);
  ~CQuvaDurApp();
  CQuvaDurApp(const CQuvaDurApp&) = delete;
  CQuvaDurApp& operator=(const CQuvaDurApp&) = delete;

  // Runs the start. True when the event loop is to run (the resident program); false when the
  // process is to end, with ExitCode() telling how.
  bool InitInstance();
  // Releases what the start acquired, in reverse order.
  void ExitInstance();

  int ExitCode() const { return exitCode_; }
  const automation::ClassRegistry& Classes() const { return classes_; }

 private:
  bool Fail(const char* step);
  bool PrepareLocalTables();
  bool Register(Mode mode);
  bool ServeClasses();

  QStringList arguments_;
  QString serviceName_;
  int exitCode_ = 0;
  automation::ClassRegistry classes_;
  std::unique_ptr<automation::bus::AutomationServer> server_;
};

}  // namespace shell
