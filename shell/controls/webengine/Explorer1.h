#pragma once
// The web browser of the web dialogs on QtWebEngine. Its QtWebEngine view lives in the source file,
// so that including this header costs no QtWebEngine headers.
#include <QWidget>

#include <memory>

#include "shell/controls/IWebView.h"

namespace shell {

class CExplorer1 : public QWidget, public IWebView {
  Q_OBJECT
 public:
  explicit CExplorer1(QWidget* parent = nullptr);
  ~CExplorer1() override;

  // Places the browser in `parent` at `rect` with the control id `id`, and shows it.
  bool Create(const QRect& rect, QWidget* parent, int id);
  int GetDlgCtrlID() const { return m_nID; }

  QWidget* Widget() override { return this; }
  // A POST when `postData` is not empty, with `headers` as extra request headers. QtWebEngine has no
  // named frames nor navigation flags: every page loads into this view.
  void Navigate(const std::u16string& url, int flags, const std::u16string& targetFrame,
                const std::string& postData, const std::u16string& headers) override;

 private:
  struct Browser;
  std::unique_ptr<Browser> m_browser;
  int m_nID = 0;
};

}  // namespace shell
