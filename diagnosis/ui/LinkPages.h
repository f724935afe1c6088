#pragma once
// The two link pages: "기술지원요청" (CEtcDlg: the operator's logo, the remote-support request page and
// the support telephone line) and "의약품안전성정보검색" (CVuskDlg: the drug-information service's logo
// and site). Each paints its logo centred across the page, 90 pixels from the top, over whatever control
// lies there (a layer above the controls that lets the mouse through).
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
  QPushButton* GoButton() const { return go_; }
  const QImage& Logo() const { return logo_; }

 protected:
  // Called last by the derived constructors: puts the logo layer above every control made before.
  void RaiseLogo();
  void resizeEvent(QResizeEvent* event) override;
  QPushButton* go_ = nullptr;

 private:
  Opener& opener_;
  const QImage logo_;
  const QString address_;
  QWidget* logoLayer_;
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
