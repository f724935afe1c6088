/*
 * Gives QorDB an empty dispatch map, built once and shared by every instance.
 */
#include "utilitylib/QorDB.h"

namespace olvix {

const automation::DispatchMap& QorDB::Map() {
  static const automation::DispatchMap map;
  return map;
}

}  // namespace olvix
