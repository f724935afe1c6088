#pragma once
// A caller's VARIANTs as the bridge's wire values and back, with the conversions the resident program's
// variants need: the integer and decimal types it has no own form of travel as the nearest it has (and
// are converted back into the caller's variable), objects of this library as their numbers in the
// helper's table.
#include <oaidl.h>
#include <windows.h>

#include "wine/wire/BridgeWire.h"

namespace bridge {

// An argument as it travels: one passed by reference (VT_BYREF, or a VT_BYREF|VT_VARIANT pointing at a
// variable) is marked so and carries the variable's value. DISP_E_TYPEMISMATCH for an object that is no
// object of this library's helper of `generation` (as a native client's library answers for an object
// the program does not hold) and for a type the program's variants do not hold; E_INVALIDARG, as the
// client library answers arguments larger than the bus carries, for an array past what `budget` (the
// call's) has left, before anything is taken for its elements.
HRESULT ToWire(const VARIANT& arg, uint32_t generation, ValueBudget& budget, Value& out);
// A value as a new VARIANT: objects become new objects of this library.
HRESULT FromWire(const Value& value, uint32_t generation, VARIANT& out);
// Writes a member's value back into an argument passed by reference, in the type of the caller's
// variable (a VARIANT variable takes the value as it is).
HRESULT WriteBack(const Value& value, uint32_t generation, VARIANT& arg);

}  // namespace bridge
