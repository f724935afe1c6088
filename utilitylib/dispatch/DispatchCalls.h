#pragma once
// Calls on another automation object by dispatch id from inside a member: a failure of the callee
// ends the calling member with the same automation error (its code and text), as a late-bound
// call in a Basic class does.
#include <vector>

#include "automation/AutomationObject.h"

namespace olvix {

automation::Variant CallMember(automation::AutomationObject& object, automation::DispId id,
                               std::vector<automation::Variant> args = {});
automation::Variant GetMember(automation::AutomationObject& object, automation::DispId id,
                              std::vector<automation::Variant> indexes = {});
// The value goes last, after the index arguments.
void PutMember(automation::AutomationObject& object, automation::DispId id, const automation::Variant& value,
               std::vector<automation::Variant> indexes = {});

// The same with arguments the callee may write back into (by-reference arguments).
automation::Variant InvokeMember(automation::AutomationObject& object, automation::DispId id, uint16_t flags,
                                 std::vector<automation::Variant>& args);

}  // namespace olvix
