#pragma once
// The web browser of the web dialogs on QtWebEngine, made by the web engine module. Its QtWebEngine
// view lives in the source file, so that including this header costs no QtWebEngine headers.
#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>

#include "ui/controls/IWebView.h"

namespace ui {

class HttpsOnlyPage;

class CExplorer1 : public QWidget, public IWebView {
  Q_OBJECT
 public:
  using Log = std::function<void(int level, const std::string& text)>;

  explicit CExplorer1(QWidget* parent = nullptr, Log log = {});
  ~CExplorer1() override;

  // Places the browser in `parent` at `rect` with the control id `id`, and shows it.
  bool Create(const QRect& rect, QWidget* parent, int id);
  int GetDlgCtrlID() const { return m_nID; }

  QWidget* Widget() override { return this; }
  // A POST when `postData` is not empty, with `headers` as extra request headers. QtWebEngine has no
  // named frames nor navigation flags: every page loads into this view. An address other than https is
  // refused and logged; the page keeps every later navigation on https as well. A page that cannot be
  // loaded shows the program's own page in its place (HttpsOnlyPage::ShowUnreachable).
  void Navigate(const std::u16string& url, int flags, const std::u16string& targetFrame,
                const std::string& postData, const std::u16string& headers) override;
  void OnPageLost(std::function<void()> handler) override;

 private:
  void PageProcessEnded(int status, int exitCode);
  // A load of `url` failed (the engine's error domain and code).
  void LoadFailed(const QUrl& url, int domain, int code);

  Log m_log;
  HttpsOnlyPage* m_page = nullptr;  // owned by the view
  QWidget* m_view = nullptr;        // the QWebEngineView, a child of this widget
  std::function<void()> m_pageLost;
  QUrl m_posted;  // the address of the last navigation that sent a form, empty after a plain one
  int m_nID = 0;
};

}  // namespace ui
