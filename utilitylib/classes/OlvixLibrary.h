#pragma once
// The library's identity: its classes by ProgID and CLSID, its type library "Olvix" 1.0 (the
// interfaces, the event interface of QorSp and the eleven enumerations), and the implicit QorFun
// instance through which the other classes call the utilities.
#include <vector>

#include "automation/ClassRegistry.h"
#include "automation/TypeLibrary.h"
#include "automation/Variant.h"

namespace olvix {

inline constexpr char16_t kQorSpProgId[] = u"Olvix.QorSp";
inline constexpr char16_t kQorFunProgId[] = u"Olvix.QorFun";
inline constexpr char16_t kQorLvProgId[] = u"Olvix.QorLv";
inline constexpr char16_t kQorDBProgId[] = u"Olvix.QorDB";

const automation::ClassRegistry& OlvixClasses();
const automation::TypeLibrary& OlvixTypeLibrary();

// Calls a member of the implicit QorFun instance by its dispatch id (QorFunId); its failures end
// the calling member with the same error.
automation::Variant CallQorFun(automation::DispId id, std::vector<automation::Variant>& args);

}  // namespace olvix
