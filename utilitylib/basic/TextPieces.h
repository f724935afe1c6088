#pragma once
// Text cut into pieces at a separator: the number of pieces (0 for an empty text, else the number
// of separators plus 1; an empty separator leaves the text one piece) and the k-th piece from 1.
#include <cstdint>
#include <string>
#include <string_view>

namespace olvix {

int32_t PieceCount(std::u16string_view text, std::u16string_view separator);
// "" when k is outside 1 to PieceCount.
std::u16string Piece(std::u16string_view text, std::u16string_view separator, int32_t k);

}  // namespace olvix
