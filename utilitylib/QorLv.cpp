/*
 * Gives QorLv an empty dispatch map, built once and shared by every instance.
 */
#include "utilitylib/QorLv.h"

namespace olvix {

const automation::DispatchMap& QorLv::Map() {
  static const automation::DispatchMap map;
  return map;
}

}  // namespace olvix
