#pragma once
// Rounding judged on one decimal digit: `count` - 1 decimals are kept, and the `count`-th decimal
// digit alone decides: half up (mode 1), up when it is not 0 (mode 2) or cut (mode 3); another mode
// cuts the whole fraction. The digits are those of the number written with 15 significant digits;
// a number written without a decimal point stays as it is; a negative result becomes 0. A count below
// -2 (the fraction cut to a negative length) raises run-time error 5; a scale or result beyond the
// range of a double raises run-time error 6, and so does a number that is no number.
#include <cstdint>

namespace olvix {

enum class RoundMode : int32_t {
  kHalfUp = 1,
  kUp = 2,
  kDown = 3,
};

double RoundAtDigit(double number, int16_t count, int32_t mode);

}  // namespace olvix
