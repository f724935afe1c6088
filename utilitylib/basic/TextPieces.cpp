/*
 * Counts and extracts the pieces of a UTF-16 text split at a separator. Piece relies on PieceCount
 * to bound k before it walks the separators.
 */
#include "utilitylib/basic/TextPieces.h"

#include <limits>

namespace olvix {

int32_t PieceCount(std::u16string_view text, std::u16string_view separator) {
  if (text.empty())
    return 0;
  if (separator.empty())
    return 1;
  int32_t count = 1;
  for (size_t at = text.find(separator); at != std::u16string_view::npos;
       at = text.find(separator, at + separator.size())) {
    if (count == std::numeric_limits<int32_t>::max())
      break;
    ++count;
  }
  return count;
}

std::u16string Piece(std::u16string_view text, std::u16string_view separator, int32_t k) {
  if (k < 1 || k > PieceCount(text, separator))
    return {};
  if (separator.empty())
    return std::u16string(text);
  size_t begin = 0;
  for (int32_t i = 1; i < k; ++i)
    begin = text.find(separator, begin) + separator.size();
  const size_t end = text.find(separator, begin);
  return std::u16string(
      text.substr(begin, end == std::u16string_view::npos ? std::u16string_view::npos : end - begin));
}

}  // namespace olvix
