#pragma once
// The automation classes that the resident program serves under their ProgIDs and CLSIDs, and the type
// library that describes them. The program's start-up and the tests register them in the one class
// registry of the bus server; every class the program serves is added here.
#include <string>
#include <vector>

#include "automation/ClassRegistry.h"
#include "automation/TypeLibrary.h"

namespace check {

// Registers "QuvaDur.Client", "QuvaDur.Prescription" and "QuvaDur.ResultSet".
void RegisterQuvaDurClasses(automation::ClassRegistry& registry);

// Each class that RegisterQuvaDurClasses registers with the dispatch interface of the type library that
// its objects answer, for registrations that name both (a class's CLSID and its interface's IID).
struct QuvaDurClass {
  std::u16string progId;
  automation::Guid clsid;
  std::u16string interfaceName;
  automation::Guid iid;
};
std::vector<QuvaDurClass> QuvaDurClassInterfaces();

// The type library "QuvaDur" 1.0: IQUVAClient, IQUVAPrescription, the alias PrscType, the enumeration
// tagPrscType and IQUVAResultSet, in that order.
const automation::TypeLibrary& QuvaDurTypeLibrary();

}  // namespace check
