/*
 * Reads the start's switches from the argument list, skipping the program name in the first place.
 * HasSwitch compares each argument's name, once its leading "/" or "-" is stripped, without regard
 * to case against the asked names, while AutoUpdate accepts only an exact "/AutoUpdate" in the
 * first place.
 */
#include "shell/startup/CommandLine.h"

namespace shell {

namespace {

// "/Regserver", "-regserver", ...: the switch's name without its mark, or "" for another argument.
QString SwitchName(const QString& argument) {
  // An argument of one character, such as a lone "-", gives "", which matches no switch name.
  if (argument.size() < 2 || (argument[0] != QLatin1Char('/') && argument[0] != QLatin1Char('-')))
    return {};
  return argument.mid(1);
}

}  // namespace

bool CommandLine::HasSwitch(std::initializer_list<const char*> names) const {
  for (qsizetype i = 1; i < m_arguments.size(); ++i) {
    const QString name = SwitchName(m_arguments[i]);
    for (const char* n : names) {
      if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
        return true;
    }
  }
  return false;
}

CommandLine::Mode CommandLine::GetMode() const {
  // "Unregserver" is looked for first, so a command line with both switches removes the
  // registration.
  if (HasSwitch({"Unregserver"}))
    return Mode::Unregserver;
  if (HasSwitch({"Regserver"}))
    return Mode::Regserver;
  return Mode::Run;
}

bool CommandLine::StartedForAutomation() const {
  return HasSwitch({"Embedding", "Automation"});
}

bool CommandLine::AutoUpdate() const {
  return m_arguments.size() > 1 && m_arguments[1] == QLatin1String("/AutoUpdate");
}

}  // namespace shell
