#pragma once
// The two link pages: "기술지원요청" (CEtcDlg: the operator's logo, the remote-support request page and
// the support telephone line) and "의약품안전성정보검색" (CVuskDlg: the drug-information service's logo
// and site). Each paints its logo centred across the page, 90 pixels from the top, over whatever control
// lies there (a layer above the controls that lets the mouse through). The texts and the button below the
// logo move down together as far as needed to stay clear of it, so no font hides a text under the logo.
#include <QImage>

#include "diagnosis/ui/DialogPage.h"
#include "diagnosis/ui/UiServices.h"

class QPushButton;

namespace diag {

// The logo's top-left corner on a page `pageWidth` pixels wide.
QPoint LogoPosition(int pageWidth, const QImage& logo);

class LinkPage : public DialogPage {
 public:
  LinkPage(Opener& opener, QImage logo, QString address, QWidget* parent);
  // Button "바로가기".
  void OnBnClickedGo();
  QPushButton* GoButton() const { return m_go; }
  const QImage& Logo() const { return m_logo; }

 protected:
  // Places a control of the block below the logo (dialog units, moved down as one block when needed).
  template <class W>
  W* PlaceBelowLogo(W* widget, int x, int y, int width, int height) {
    widget->setGeometry(Du().Rect(x, y, width, height).translated(0, BelowLogoShift()));
    return widget;
  }
  // Called last by the derived constructors: puts the logo layer above every control made before.
  void RaiseLogo();
  void resizeEvent(QResizeEvent* event) override;
  QPushButton* m_go = nullptr;

 private:
  Opener& m_opener;
  const QImage m_logo;
  const QString m_address;
  QWidget* m_logoLayer;

  int BelowLogoShift() const;
};

class CEtcDlg : public LinkPage {
 public:
  CEtcDlg(Opener& opener, QWidget* parent);
};

class CVuskDlg : public LinkPage {
 public:
  CVuskDlg(Opener& opener, QWidget* parent);
};

}  // namespace diag
