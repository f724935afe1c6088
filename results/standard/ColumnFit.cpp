/*
 * Computes the grids' shown column widths from their stored widths and the client width.
 * FitTopGrid rescales columns 2 to 7 in place, so they stay rescaled, then trims the last column
 * for the scroll bar. FitDetailGrid scales a copy and leaves its stored widths as they are.
 */
#include "results/standard/ColumnFit.h"

namespace results {

int TopGridLastColumn(int storedWidth, int rows) {
  // With 6 rows a stored 185 shows as 170; with 5 rows it stays 185.
  return rows >= kScrollRows ? storedWidth - kScrollBarRoom : storedWidth;
}

ColumnWidths FitTopGrid(ColumnWidths& stored, int clientWidth, int rows) {
  int sum = 0;
  for (std::size_t i = 2; i < stored.size(); ++i)
    sum += stored[i];
  // A grid narrower than its first two columns keeps its widths (the window's minimum size keeps it
  // from getting there).
  const int room = clientWidth - stored[1] - stored[0];
  if (sum > 0 && room > 0) {
    // For example, client 1000 with the made widths: room is 1000 - 40 - 30 = 930 and the sum is
    // 935, so each 170 becomes 169 after truncation.
    const float ratio = static_cast<float>(room) / static_cast<float>(sum);
    for (std::size_t i = 2; i < stored.size(); ++i)
      stored[i] = static_cast<int>(static_cast<float>(stored[i]) * ratio);
  }
  ColumnWidths shown = stored;
  shown[7] = TopGridLastColumn(stored[7], rows);
  return shown;
}

ColumnWidths FitDetailGrid(const ColumnWidths& stored, int clientWidth) {
  int sum = 0;
  for (std::size_t i = 1; i < stored.size(); ++i)
    sum += stored[i];
  ColumnWidths shown = stored;
  const int room = clientWidth - stored[0];
  if (sum <= 0 || room <= 0)
    return shown;
  const float ratio = static_cast<float>(room) / static_cast<float>(sum);
  for (std::size_t i = 1; i < stored.size(); ++i)
    shown[i] = static_cast<int>(static_cast<float>(stored[i]) * ratio);
  return shown;
}

}  // namespace results
