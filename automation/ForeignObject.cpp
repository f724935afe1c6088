/*
 * Every foreign object shares one empty dispatch map, so it exposes no members to dispatch.
 */
#include "automation/ForeignObject.h"

namespace automation {

const DispatchMap& ForeignObject::GetDispatchMap() const {
  static const DispatchMap empty;
  return empty;
}

}  // namespace automation
