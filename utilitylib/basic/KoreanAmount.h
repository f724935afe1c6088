#pragma once
// An amount of money in Korean words, as written on a cheque: 12,345 is "일만이천삼백사십오원정".
#include <string>

#include "automation/Variant.h"

namespace olvix {

// "" for 0; run-time error 13 for a negative amount or one with a fractional part.
std::u16string KoreanAmountInWords(automation::Currency amount);

}  // namespace olvix
