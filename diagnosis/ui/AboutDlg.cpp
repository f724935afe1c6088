/*
 * Builds a fixed-size modal about box, laid out in dialog units of the 9-point page font. It holds
 * the program icon, a name and version label, and a default button that accepts the dialog.
 */
#include "diagnosis/ui/AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "diagnosis/ui/DialogUnits.h"
#include "diagnosis/ui/Logos.h"

namespace diag {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  const QFont font = DialogFont(9);
  const plat::DialogUnits du = DialogUnitsOf(font);
  setFont(font);
  setWindowTitle(QStringLiteral("Wenlotrix 정보"));
  setFixedSize(du.X(170), du.Y(62));
  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon().pixmap(32, 32));
  // Only the icon's position is in dialog units; its size stays 32 by 32 pixels to match the
  // pixmap.
  icon->setGeometry(du.X(14), du.Y(14), 32, 32);
  Place(new QLabel(QStringLiteral("Wenlotrix, 버전 1.0"), this), du, 42, 14, 114, 8);
  auto* ok = Place(new QPushButton(QStringLiteral("확인"), this), du, 113, 41, 50, 14);
  // As the default button, it is also pressed by Enter.
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace diag
