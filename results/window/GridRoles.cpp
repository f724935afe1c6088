/*
 * Builds the grids' font from a family list that is tried in order, so a missing face falls back
 * to the next one.
 */
#include "results/window/GridRoles.h"

#include <QFont>

namespace results {

QFont GridFont(int pixelSize, int weight) {
  QFont font;
  font.setFamilies({QStringLiteral("GulimChe"), QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding"),
                    QStringLiteral("NanumBarunGothic"), QStringLiteral("NanumGothic")});
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

}  // namespace results
