/*
 * Paints the logos and the icon with QPainter instead of loading them. Each logo is a white RGB888
 * image with a mark on the left, a bold name and a caption drawn by DrawCaption from the same
 * LogoCaption that OperatorCaption and VuskCaption return. The icon gets one pixmap each at 16, 32
 * and 48 pixels, every coordinate a fraction of the size.
 */
#include "diagnosis/ui/Logos.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace diag {
namespace {

// Pixel size rather than points, so the text fits the images' fixed pixel boxes at any screen
// resolution.
QFont LogoFont(int pixelSize, bool bold) {
  QFont font;
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

void DrawCaption(QPainter& p, const LogoCaption& caption, const QColor& colour) {
  p.setPen(colour);
  p.setFont(LogoFont(caption.pixelSize, false));
  p.drawText(caption.box, Qt::AlignLeft | Qt::AlignVCenter, caption.text);
}

}  // namespace

LogoCaption OperatorCaption() {
  return {QStringLiteral("DUR 기술지원"), QRect(84, 44, 230, 24), 15};
}

LogoCaption VuskCaption() {
  return {QStringLiteral("의약품 안전성 정보"), QRect(67, 34, 196, 18), 12};
}

QImage OperatorLogo() {
  QImage image(319, 76, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A green leaf mark in a blue ring, then the name.
  p.setPen(QPen(QColor(0x1f, 0x5f, 0xa8), 5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(12, 10, 56, 56));
  QPainterPath leaf;
  leaf.moveTo(26, 52);
  leaf.cubicTo(26, 26, 44, 18, 56, 20);
  leaf.cubicTo(56, 40, 46, 54, 26, 52);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x3c, 0xa5, 0x5c));
  p.drawPath(leaf);
  p.setPen(QColor(0x1f, 0x5f, 0xa8));
  p.setFont(LogoFont(30, true));
  p.drawText(QRect(82, 8, 230, 38), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velmora"));
  DrawCaption(p, OperatorCaption(), QColor(0x55, 0x55, 0x55));
  return image;
}

QImage VuskLogo() {
  QImage image(268, 57, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A capsule split in two colours, then the name.
  p.translate(32, 28);
  p.rotate(-35);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xd9, 0x48, 0x3b));
  p.drawRoundedRect(QRectF(-22, -9, 22, 18), 9, 9);
  p.drawRect(QRectF(-11, -9, 11, 18));
  p.setBrush(QColor(0xf2, 0xb1, 0x34));
  p.drawRoundedRect(QRectF(0, -9, 22, 18), 9, 9);
  p.drawRect(QRectF(0, -9, 11, 18));
  p.resetTransform();
  p.setPen(QColor(0x2a, 0x2a, 0x6e));
  p.setFont(LogoFont(28, true));
  p.drawText(QRect(66, 4, 196, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VUSK"));
  DrawCaption(p, VuskCaption(), QColor(0x66, 0x66, 0x66));
  return image;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // As qreal the fractions stay fractional: at 16 pixels the check mark starts at (2.88, 6.72).
    const qreal s = size;
    // A magnifier over a check mark: the program looks the installation over.
    p.setPen(QPen(QColor(0x3c, 0xa5, 0x5c), s / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(
        QPolygonF({QPointF(s * 0.18, s * 0.42), QPointF(s * 0.33, s * 0.58), QPointF(s * 0.58, s * 0.25)}));
    p.setPen(QPen(QColor(0x1f, 0x5f, 0xa8), s / 9));
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.6, s * 0.6));
    p.drawLine(QPointF(s * 0.62, s * 0.62), QPointF(s * 0.92, s * 0.92));
    // The painter is finished with the pixmap before it goes to the icon.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace diag
