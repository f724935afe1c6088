/*
 * Draws the result window's grade and legend pictures on demand. A table gives each resource
 * number a size, a fill colour and a mark. Draw paints a round badge from one entry, and
 * ResultPicture keeps each drawn picture for reuse. A number with no entry gives a null pixmap and
 * is not stored.
 */
#include "results/standard/GridPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <map>

namespace results {

namespace {

struct PictureLook {
  QSize size;
  QColor fill;
  QString mark;
};

const std::map<int, PictureLook>& Looks() {
  // The dark blink halves reuse their bright picture's size and mark with a darker fill.
  static const std::map<int, PictureLook> looks = {
      {kPictureGradeA, {QSize(33, 25), QColor(0x1E, 0x6F, 0xD9), QStringLiteral("i")}},
      {kPictureGradeB, {QSize(33, 25), QColor(0xF5, 0x8A, 0x07), QStringLiteral("!")}},
      {kPictureGradeBDark, {QSize(33, 25), QColor(0x7A, 0x45, 0x04), QStringLiteral("!")}},
      {kPictureGradeC, {QSize(33, 25), QColor(0xE0, 0x1B, 0x24), QStringLiteral("X")}},
      {kPictureGradeCDark, {QSize(33, 25), QColor(0x6E, 0x0D, 0x12), QStringLiteral("X")}},
      {kPictureGradeD, {QSize(39, 29), QColor(0x0E, 0x9A, 0x9A), QStringLiteral("?")}},
      {kLegendStopped, {QSize(20, 20), QColor(0xE0, 0x1B, 0x24), QStringLiteral("X")}},
      {kLegendReason, {QSize(20, 20), QColor(0xF5, 0x8A, 0x07), QStringLiteral("!")}},
      {kLegendCaution, {QSize(20, 20), QColor(0x1E, 0x6F, 0xD9), QStringLiteral("i")}},
      {kLegendDiagnosis, {QSize(20, 20), QColor(0x0E, 0x9A, 0x9A), QStringLiteral("?")}},
  };
  return looks;
}

// A round badge with a white mark, centred in a transparent picture.
QPixmap Draw(const PictureLook& look) {
  QPixmap pixmap(look.size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The badge is the smaller side less 2 pixels. For 33 x 25 that is 23, placed 5 pixels from the
  // left and 1 pixel from the top.
  const int d = std::min(look.size.width(), look.size.height()) - 2;
  const QRectF badge((look.size.width() - d) / 2.0, (look.size.height() - d) / 2.0, d, d);
  painter.setPen(QPen(look.fill.darker(130), 1));
  painter.setBrush(look.fill);
  painter.drawEllipse(badge);
  QFont font = painter.font();
  // The mark is two thirds of the badge's diameter: a badge of 23 gives 15 pixels.
  font.setPixelSize(d * 2 / 3);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(badge, Qt::AlignCenter, look.mark);
  return pixmap;
}

}  // namespace

QPixmap ResultPicture(int resource) {
  // Kept for the process (never destroyed: pixmaps must not outlive the application object).
  static auto* drawn = new std::map<int, QPixmap>;
  const auto found = drawn->find(resource);
  if (found != drawn->end())
    return found->second;
  const auto look = Looks().find(resource);
  if (look == Looks().end())
    return {};
  // emplace returns the stored copy, so only the first request for a number draws it and later
  // requests find it in the map.
  return drawn->emplace(resource, Draw(look->second)).first->second;
}

}  // namespace results
