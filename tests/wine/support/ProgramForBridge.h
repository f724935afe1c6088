#pragma once
// The resident program as the bridge's tests meet it: tarvenix on a private bus of its own with the fake
// service as its broker (which answers a check with the findings it carried), no result window, and its
// debug log on, which records the final release of each object of the QuvaDur classes.
#include <string>
#include <vector>

#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace tvxtest {

struct ProgramForBridge {
  ProgramForBridge();

  // How many objects of the QuvaDur classes the program has finally released so far.
  int Released() const;
  // Waits (bounded) until it has released at least `count`.
  bool WaitForReleased(int count, int boundMs) const;

  TempHome home;
  FakeService service;
  RunningTarvenix program{home};
};

// The sample check in the commands of quvadur (and of the bridge's Windows test client): makes the
// client c, the prescription p and the result set r, fills p with the sample, checks it and reads the
// answer, the last error text and each finding. `integer` is the type its integer arguments go as
// ("i4"; "i2" as a script passes small numbers).
std::vector<std::string> SampleCheckCommands(const std::string& integer = "i4");

}  // namespace tvxtest
