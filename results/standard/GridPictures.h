#pragma once
// The pictures of the result window, drawn here: the grade pictures of the result grid (with the dark
// halves of the blink) and the four legend pictures above it. Each is known by the resource number
// the window has always used for it.
#include <QPixmap>

namespace results {

// Grade pictures of the result grid, 33 x 25 pixels (401: 39 x 29).
inline constexpr int kPictureGradeA = 400;      // blue
inline constexpr int kPictureGradeB = 402;      // orange
inline constexpr int kPictureGradeBDark = 392;  // orange, blink phase 0
inline constexpr int kPictureGradeC = 398;      // red
inline constexpr int kPictureGradeCDark = 391;  // red, blink phase 0
inline constexpr int kPictureGradeD = 401;      // teal

// Legend pictures, 20 x 20 pixels, in the order the legend shows them.
inline constexpr int kLegendStopped = 404;    // "사용중지(처방∙조제불가)"
inline constexpr int kLegendReason = 406;     // "금기∙중복의약품(사유기재)"
inline constexpr int kLegendCaution = 403;    // "주의의약품(정보확인, 임부금기 2등급포함)"
inline constexpr int kLegendDiagnosis = 405;  // "약품상세정보(상병)확인필요"

// The picture of a resource number; a null pixmap for any other number.
QPixmap ResultPicture(int resource);

}  // namespace results
