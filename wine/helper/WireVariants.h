#pragma once
// The bridge's wire values as the resident program's variants and back. Objects are numbers of the
// helper's table on the wire: `find` gives the object a number names (none for an unknown number), and
// `keep` gives an object of a result its number in the table.
#include <functional>

#include "automation/Variant.h"
#include "wine/wire/BridgeWire.h"

namespace bridge {

using FindObject = std::function<bool(uint32_t number, automation::ObjectRef& object)>;
using KeepObject = std::function<uint32_t(const automation::ObjectRef& object)>;

// kTypeMismatch for an object number the table does not hold.
automation::HRESULT ToVariant(const Value& value, const FindObject& find, automation::Variant& out);
// The value a variant holds (a by-reference variant's target); never fails for the variants a
// member or the bus can give.
Value FromVariant(const automation::Variant& variant, const KeepObject& keep);

}  // namespace bridge
