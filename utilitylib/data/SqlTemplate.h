#pragma once
// Fills an SQL value list template: numbered placeholders '@1', '@2', ... each preceded by one
// character ("'" a text, "#" a date, anything else a bare number), separated by single commas,
// the statement ending with the last placeholder, its closing character and ")". The values come
// from a one-dimensional array by placeholder number. The text before the first placeholder is
// kept as its writer laid it out; each value is checked for its kind: a text value has its quotes
// doubled, a date piece takes only a date, a bare piece only a number (else run-time error 13),
// so no value can change the statement.
#include <string>

#include "automation/Variant.h"

namespace olvix {

// "" when the template holds no '@'. Run-time error 13 when `values` is no array or a value does
// not fit its piece, 9 when a placeholder number is outside the array.
std::u16string FillSqlTemplate(const automation::Variant& values, const std::u16string& sql);

}  // namespace olvix
