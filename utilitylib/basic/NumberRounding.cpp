#include "utilitylib/basic/NumberRounding.h"

#include <cmath>
#include <string>

#include "automation/RuntimeError.h"
#include "platform/text/Text.h"

namespace olvix {
namespace {

using automation::RaiseRuntimeError;
using automation::RuntimeErrorNumber;

// The number as text with 15 significant digits, without an exponent for fractions.
std::string FractionText(double fraction) {
  std::string text = plat::FormatC("%.15G", fraction);
  if (text.find('E') == std::string::npos)
    return text;
  const int exponent = static_cast<int>(std::floor(std::log10(fraction)));
  text = plat::FormatC("%.*f", 14 - exponent, fraction);
  while (text.size() > 1 && text.back() == '0')
    text.pop_back();
  return text;
}

// The leading decimal number of a text ("0.45" -> 0.45), as a piece cut from a number is read.
double LeadingValue(const std::string& text) {
  double value = 0, scale = 0;
  for (char c : text) {
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        scale /= 10;
        value += (c - '0') * scale;
      }
    } else {
      break;
    }
  }
  return value;
}

}  // namespace

double RoundAtDigit(double number, int16_t count, int32_t mode) {
  if (count == 0)
    return 0;
  double result = number;
  if (plat::FormatC("%.15G", number).find('.') != std::string::npos) {
    if (count + 2 < 0)
      RaiseRuntimeError(RuntimeErrorNumber::kInvalidCall);  // the fraction's text cut to a negative length
    const double scale = std::pow(10.0, count);
    if (!std::isfinite(scale))
      RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
    const double whole = std::floor(number);
    const std::string text = FractionText(number - whole);
    double digits = LeadingValue(text.substr(0, static_cast<size_t>(count + 2))) * scale;
    switch (static_cast<RoundMode>(mode)) {
      case RoundMode::kHalfUp:
        digits += 5;
        break;
      case RoundMode::kUp:
        digits += 9;
        break;
      case RoundMode::kDown:
        break;
      default:
        digits = 0;
    }
    // The digit sum is whole up to the floating error of the scaling; round that error away first
    // (where the sum is too large for that, it has no such error left to round).
    if (const double fine = digits * 1e6; std::isfinite(fine))
      digits = std::nearbyint(fine) / 1e6;
    result = whole + std::floor(digits / 10) / std::pow(10.0, count - 1);
  }
  if (!std::isfinite(result))
    RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
  return result < 0 ? 0 : result;
}

}  // namespace olvix
