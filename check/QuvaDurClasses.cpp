/*
 * Registers the prescription and result-set automation classes in the given registry, prescription
 * first.
 */
#include "check/QuvaDurClasses.h"

#include "check/Prescription.h"
#include "check/ResultSet.h"

namespace check {

void RegisterQuvaDurClasses(automation::ClassRegistry& registry) {
  CPrescription::RegisterIn(registry);
  CResultSet::RegisterIn(registry);
}

}  // namespace check
