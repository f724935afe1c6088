#include "diagnosis/ui/DialogUnits.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>

namespace diag {

QFont DialogFont(int pointSize) {
  // A Korean UI face whose dialog units match the proportions the layouts were drawn for; the
  // application's own font where it is not installed.
  const QString face = QStringLiteral("NanumBarunGothic");
  QFont font(face, pointSize);
  if (QFontInfo(font).family() != face) {
    font = QApplication::font();
    font.setPointSize(pointSize);
  }
  return font;
}

plat::DialogUnits DialogUnitsOf(const QFont& font) {
  return plat::DialogUnits::Of(QFontMetrics(font));
}

}  // namespace diag
