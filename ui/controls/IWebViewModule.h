#pragma once
// What the web engine module (a Qt plugin the program loads the first time a web page opens) offers
// the program: web views, and the program's log for what the views refuse or lose. The module is built
// together with the program; the interface id carries a version so an outdated module is refused.
#include <QtPlugin>

#include <functional>
#include <string>

class QWidget;

namespace ui {

class IWebView;

class IWebViewModule {
 public:
  // A line for the program's log: level (2 error, 8 information) and UTF-8 text.
  using Log = std::function<void(int level, const std::string& text)>;

  virtual ~IWebViewModule() = default;
  // Gives the module the program's log; called once, right after loading.
  virtual void SetLog(Log log) = 0;
  // A new web view whose widget is a child of `parent` (the parent owns it).
  virtual IWebView* CreateView(QWidget* parent) = 0;
};

}  // namespace ui

#define TVX_WEBVIEW_MODULE_IID "kr.quva.tarvenix.WebViewModule/1"
Q_DECLARE_INTERFACE(ui::IWebViewModule, TVX_WEBVIEW_MODULE_IID)
