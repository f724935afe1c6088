#pragma once
// The column widths of the result window's two grids as pure functions, so that the fit to the window
// can be checked without drawing. Widths are whole pixels; ratios are computed in single precision
// and products truncated, as the grids have always done.
#include <array>
#include <cstddef>

namespace results {

using ColumnWidths = std::array<int, 8>;

// The result grid's widths when it is made.
inline constexpr ColumnWidths kTopGridWidths = {30, 40, 70, 170, 170, 170, 170, 185};
// The detail grid's widths (they never change; the fit scales what is shown).
inline constexpr ColumnWidths kDetailGridWidths = {160, 120, 120, 110, 140, 120, 110, 130};

// Six rows or more bring the vertical scroll bar, whose room the last column gives up.
inline constexpr int kScrollRows = 6;
inline constexpr int kScrollBarRoom = 15;

// The result grid's last column as shown with `rows` rows.
int TopGridLastColumn(int storedWidth, int rows);

// The result grid after its client area became `clientWidth` wide: columns 2 to 7 share what columns
// 0 and 1 leave, in proportion to their stored widths, which become the new stored widths (so the fit
// compounds from one resize to the next). Returns the widths to show (the last one less the scroll
// bar's room with six rows or more).
ColumnWidths FitTopGrid(ColumnWidths& stored, int clientWidth, int rows);

// The detail grid in a client area `clientWidth` wide: column 0 keeps its width, columns 1 to 7 share
// the rest in proportion to `stored`, which does not change.
ColumnWidths FitDetailGrid(const ColumnWidths& stored, int clientWidth);

}  // namespace results
