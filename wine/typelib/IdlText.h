#pragma once
// The interface definition (IDL) of a type library description, from which widl makes the type
// library that is registered in a Wine prefix: the library's identity, each dispatch interface with its
// members at their dispatch ids, and the enumerations with their aliases, in the description's order.
#include <stdexcept>
#include <string>

#include "automation/TypeLibrary.h"

namespace bridge {

// The text: ASCII but for the help strings, which are in the ANSI code page (CP949) as the type library
// keeps them. Throws std::invalid_argument for a description that has no such form (an
// optional parameter of a type other than a variant, an alias of an enumeration it does not hold).
std::string IdlText(const automation::TypeLibrary& library);

}  // namespace bridge
