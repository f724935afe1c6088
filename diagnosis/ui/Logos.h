#pragma once
// The pictures of the program, drawn here rather than shipped: the service operator's logo
// (319 x 76), the drug-information service's logo (268 x 57), both 24 bits per pixel, and the program
// icon.
#include <QIcon>
#include <QImage>

namespace diag {

QImage OperatorLogo();
QImage VuskLogo();
QIcon ProgramIcon();

}  // namespace diag
