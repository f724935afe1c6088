#pragma once
// The automation classes that the resident program serves under their ProgIDs and CLSIDs. The
// program's start-up and the tests register them in the one class registry of the bus server; every
// class the program serves is added here.
#include "automation/ClassRegistry.h"

namespace check {

// Registers "QuvaDur.Prescription" and "QuvaDur.ResultSet".
void RegisterQuvaDurClasses(automation::ClassRegistry& registry);

}  // namespace check
