#pragma once
// The switches of tarvenix's command line (the program name first, as argv):
//   "/AutoUpdate"      exactly so and only as the first argument: started by a self-update, wait for
//                      the previous instance to end
//   "Regserver", "Unregserver", "Embedding", "Automation"
//                      with "/" or "-" in front, in any case, anywhere after the program name
#include <QStringList>

namespace shell {

class CommandLine {
 public:
  enum class Mode {
    Run,         // the resident program (also when started for automation)
    Regserver,   // write the bus registration and end
    Unregserver  // remove it and end
  };

  explicit CommandLine(QStringList arguments) : m_arguments(std::move(arguments)) {}

  Mode GetMode() const;
  bool StartedForAutomation() const;
  bool AutoUpdate() const;
  // Started with no argument at all: from the menu entry, a terminal or the log-in.
  bool ByUser() const { return m_arguments.size() == 1; }
  const QStringList& Arguments() const { return m_arguments; }

 private:
  bool HasSwitch(std::initializer_list<const char*> names) const;

  QStringList m_arguments;
};

}  // namespace shell
