#pragma once
// The drug-information page "약품정보조회" (dialog 330) of one drug code: the drug-information site's
// page in the browser (control 1105), in a window centred on the screen that stays on top of the
// others. The site's https base address is [Server] MediInfoURL of tarvenix.ini; without a usable
// one no page loads. Without a browser (the web engine module could not be loaded) the window does
// not open and the user is told that the page cannot be shown; the same when the browser loses the
// page while it is open, which then closes the window.
//
// Use: construct (the search dialogs and the automation method pass no parent, the desktop), set
// m_strDrugCode, DoModal.
#include <QDialog>

#include <string>

namespace ui {
class IWebView;
}

namespace dialogs {

class CMediInfoDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 330;
  static constexpr int kBrowserId = 1105;
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;
  // What DoModal answers when the page could not be shown, and when the desktop's browser shows it (the
  // program runs without its web engine module).
  static constexpr int kNotShown = -1;
  static constexpr int kShownElsewhere = -2;

  explicit CMediInfoDlg(QWidget* parent = nullptr);
  ~CMediInfoDlg() override;

  // How the window's modal loop ended, kShownElsewhere or kNotShown.
  int DoModal();
  // Centres the window on the screen (it stays on top) and loads the page; DoModal then shows it.
  bool OnInitDialog();
  void Navigate();

  // The page address of the drug code ("" when the base address is missing or not https).
  std::u16string PageAddress() const;

  ui::IWebView* Browser() const { return m_pBrowser; }

  std::u16string m_strDrugCode;

 private:
  void PageLost();

  ui::IWebView* m_pBrowser = nullptr;  // a child widget of this window
};

// The page of `drugCode`, modal, with the desktop as parent; returns how its modal loop ended, or
// CMediInfoDlg::kNotShown.
int ShowMediInfoPage(const std::u16string& drugCode);

}  // namespace dialogs
