#pragma once
// The grids' font: "굴림체", 12 pixels high, weight 500; the installed Korean fonts stand in where
// Gulim is missing.
#include <QFont>

namespace dialogs {

inline QFont GulimGridFont() {
  QFont font;
  font.setFamilies({QStringLiteral("GulimChe"), QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding"),
                    QStringLiteral("NanumGothic")});
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  return font;
}

}  // namespace dialogs
