#pragma once
// What the pages need from outside: the shell's open verb, the system message box, the connector of
// the connection tests, the machine probes' sources and the clock. Tests pass fakes and fixtures.
#include <string>

#include "diagnosis/Checks.h"
#include "diagnosis/DiagSettings.h"
#include "diagnosis/PcEnvironment.h"
#include "platform/registry/Registry.h"
#include "platform/time/Clock.h"

class QWidget;

namespace diag {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens a web address, file or folder with the desktop's opener; false when refused or not started.
  virtual bool Open(const std::string& target) = 0;
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Shows a text in a modal message box and returns when the user has closed it.
  virtual void Show(const std::u16string& text) = 0;
};

class ShellOpener : public Opener {
 public:
  bool Open(const std::string& target) override;
};

// The system message box; without a display (the offscreen platform), where nobody could see or close
// it, the text goes to standard error and the box answers at once.
class MessageBoxPrompter : public Prompter {
 public:
  void Show(const std::u16string& text) override;
};

struct DiagServices {
  Opener& opener;
  Prompter& prompter;
  Connector& connector;
  const plat::Registry& registry;
  ServiceHosts hosts;
  SystemSources system;
  const plat::Clock* clock = nullptr;  // the time the trust anchors are judged at; null: the system clock
  InstallPlaces places = {};           // where the installation lies when the registry does not say
};

}  // namespace diag
