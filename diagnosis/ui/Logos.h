#pragma once
// The pictures of the program, drawn here rather than shipped: the service operator's logo
// (319 x 76), the drug-information service's logo (268 x 57), both 24 bits per pixel, and the program
// icon. Each logo carries its name and, below it, a caption in Korean.
#include <QIcon>
#include <QImage>
#include <QRect>
#include <QString>

namespace diag {

// A logo's caption: its text and the box of the logo it is drawn in, in a font of `pixelSize`.
struct LogoCaption {
  QString text;
  QRect box;
  int pixelSize = 0;
};
LogoCaption OperatorCaption();
LogoCaption VuskCaption();

QImage OperatorLogo();
QImage VuskLogo();
QIcon ProgramIcon();

}  // namespace diag
