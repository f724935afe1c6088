#pragma once
// The service's page of a temporary certification, or of a medication history the service shows itself
// (dialog 342, "세리반"): a web view on the address the service returned, and "닫기". Nothing is read
// back from the page.
//
// The web view comes from the factory the program installs (ui::SetWebViewFactory, the browser of
// the web engine module); tests install a recording fake. Without a view the dialog does not open and
// the user is told that the page cannot be shown; the same when the view loses the page while it is
// open, which then closes the dialog.
#include <QDialog>

#include <string>

#include "ui/controls/IWebView.h"

namespace dialogs {

class CMediHistNTmpCert : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 342;
  static constexpr int kBrowser = 1105;
  static constexpr int kClose = 1;
  // What DoModal answers when the page could not be shown, and when the desktop's browser shows it (the
  // program runs without its web engine module).
  static constexpr int kNotShown = -1;
  static constexpr int kShownElsewhere = -2;

  explicit CMediHistNTmpCert(std::u16string address, QWidget* parent = nullptr);

  // How the dialog's modal loop ended, kShownElsewhere or kNotShown.
  int DoModal();
  // Loads the address into the view.
  bool OnInitDialog();

  const std::u16string& Address() const { return m_strAddress; }
  ui::IWebView* View() const { return m_pView; }

 private:
  void PageLost();

  std::u16string m_strAddress;
  ui::IWebView* m_pView = nullptr;
};

}  // namespace dialogs
