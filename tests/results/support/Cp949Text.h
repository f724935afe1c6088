#pragma once
// Short names for the two conversions the result tests make all the time: findings keep their texts as
// CP949, the windows and the rules speak UTF-16.
#include <string>
#include <string_view>

#include "platform/text/Text.h"

namespace resultstest {

inline std::string Cp(std::u16string_view text) {
  return plat::Utf16ToCp949(text);
}
inline std::u16string Wd(const std::string& cp949) {
  return plat::Cp949ToUtf16(cp949);
}

}  // namespace resultstest
