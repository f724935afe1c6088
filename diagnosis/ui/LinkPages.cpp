/*
 * Lays out the two link pages and paints their logos. LinkPage owns the image and a LogoLayer
 * child covering the whole page that draws it at LogoPosition; the layer lets the mouse through,
 * so controls beneath still get clicks. Derived constructors place their controls, shifting the
 * block under the logo by BelowLogoShift, then call RaiseLogo; resizeEvent keeps the layer the
 * page's size.
 */
#include "diagnosis/ui/LinkPages.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

#include "diagnosis/ServiceContacts.h"
#include "diagnosis/ui/Logos.h"

namespace diag {
namespace {

class LogoLayer : public QWidget {
 public:
  LogoLayer(const QImage& logo, QWidget* page) : QWidget(page), m_logo(logo) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(LogoPosition(width(), m_logo), m_logo);
  }

 private:
  // Refers to LinkPage's m_logo, which is declared before m_logoLayer, so it is built first and
  // lives as long as the page.
  const QImage& m_logo;
};

QLabel* Centred(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return label;
}

}  // namespace

QPoint LogoPosition(int pageWidth, const QImage& logo) {
  // Integer halves: a 319-wide logo on a 400-pixel page starts at x 200 - 159 = 41.
  return QPoint(pageWidth / 2 - logo.width() / 2, 90);
}

LinkPage::LinkPage(Opener& opener, QImage logo, QString address, QWidget* parent)
    : DialogPage(9, parent),
      m_opener(opener),
      m_logo(std::move(logo)),
      m_address(std::move(address)),
      m_logoLayer(new LogoLayer(m_logo, this)) {}

void LinkPage::OnBnClickedGo() {
  m_opener.Open(m_address.toStdString());
}

int LinkPage::BelowLogoShift() const {
  // The block starts with the label at 93 dialog units; it keeps a few pixels of air below the logo.
  constexpr int kFirstRow = 93, kAir = 4;
  // Only the y of LogoPosition matters here. A 76-high logo ends clear at 90 + 76 + 4 = 170; if 93
  // units are 151 pixels, the block moves down 19, and max keeps the shift at 0 when the row
  // already lies lower.
  return std::max(0, LogoPosition(0, m_logo).y() + m_logo.height() + kAir - Du().Y(kFirstRow));
}

void LinkPage::RaiseLogo() {
  m_logoLayer->setGeometry(rect());
  m_logoLayer->raise();
}

void LinkPage::resizeEvent(QResizeEvent* event) {
  DialogPage::resizeEvent(event);
  m_logoLayer->setGeometry(rect());
}

CEtcDlg::CEtcDlg(Opener& opener, QWidget* parent)
    : LinkPage(opener, OperatorLogo(), QString::fromLatin1(REMOTE_SUPPORT_URL), parent) {
  Place(new QGroupBox(QStringLiteral("DUR 기술지원 연락처"), this), Du(), 7, 7, 313, 170);
  PlaceBelowLogo(Centred(QStringLiteral("Velmora DUR 기술지원(원격지원) 요청 페이지"), this), 75, 93, 181,
                 10);
  m_go = PlaceBelowLogo(new QPushButton(QStringLiteral("바로가기"), this), 131, 109, 70, 18);
  PlaceBelowLogo(Centred(QStringLiteral("☎. ") + QString::fromStdU16String(SUPPORT_PHONE), this), 100, 133,
                 131, 10);
  m_go->setAutoDefault(false);
  QObject::connect(m_go, &QPushButton::clicked, this, [this] { OnBnClickedGo(); });
  RaiseLogo();
}

CVuskDlg::CVuskDlg(Opener& opener, QWidget* parent)
    : LinkPage(opener, VuskLogo(), QString::fromLatin1(VUSK_SITE_URL), parent) {
  Place(new QGroupBox(QStringLiteral("의약품 안전성 정보검색"), this), Du(), 7, 7, 313, 170);
  PlaceBelowLogo(Centred(QStringLiteral("부스크 안전성 정보검색"), this), 75, 93, 181, 10);
  m_go = PlaceBelowLogo(new QPushButton(QStringLiteral("바로가기"), this), 131, 109, 70, 18);
  m_go->setAutoDefault(false);
  QObject::connect(m_go, &QPushButton::clicked, this, [this] { OnBnClickedGo(); });
  RaiseLogo();
}

}  // namespace diag
