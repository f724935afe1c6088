#include "dialogs/lookups/LookupWidgets.h"

namespace dialogs {

namespace {

// Qt weights are 100-900 like the Windows ones; only their names differ.
QFont::Weight QtWeight(int weight) {
  return static_cast<QFont::Weight>(weight);
}

}  // namespace

QFont LookupFont(int height, int weight) {
  QFont font(QStringLiteral("사용자글자"));
  font.setPixelSize(height);
  font.setWeight(QtWeight(weight));
  return font;
}

QFont ListFont() {
  QFont font(QStringLiteral("돋음"));
  font.setPixelSize(12);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace dialogs
