#include "diagnosis/ui/DialogUnits.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>

namespace diag {
namespace {

int MulDiv(int value, int numerator, int denominator) {
  return static_cast<int>((static_cast<long long>(value) * numerator * 2 + denominator) /
                          (2LL * denominator));
}

}  // namespace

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

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  baseX_ = (letters / 26 + 1) / 2;
  baseY_ = metrics.height();
}

int DialogUnits::X(int units) const {
  return MulDiv(units, baseX_, 4);
}

int DialogUnits::Y(int units) const {
  return MulDiv(units, baseY_, 8);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return QRect(QPoint(X(x), Y(y)), QPoint(X(x + width) - 1, Y(y + height) - 1));
}

}  // namespace diag
