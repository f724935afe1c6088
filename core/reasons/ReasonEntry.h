#pragma once
// What a result window remembers per finding for excluding the finding's drug for today: the finding's
// exclusion marker ("I" or "J" when the drug may be excluded), its first drug code, and whether the
// user ticked the exclusion. The window keeps one entry per finding, by value, in finding order, and
// stores the ticked drugs only when the user confirms.
#include <cstdint>
#include <string>

namespace core {

struct ReasonEntry {
  uint8_t state = 0;        // 0 not chosen; 1 exclude this drug for today
  std::u16string marker;    // the finding's exclusion marker
  std::u16string drugCode;  // the finding's first drug code (MDS_CD)
};

}  // namespace core
