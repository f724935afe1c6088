/*
 * Holds the one installed web view factory in a function-local static, which exists from its first
 * use; CreateWebView calls it and SetWebViewFactory replaces it.
 */
#include "shell/controls/WebViewFactory.h"

#include <utility>

#include "shell/MessageSink.h"
#include "shell/controls/IWebView.h"

namespace shell {

namespace {
WebViewFactory& Factory() {
  static WebViewFactory factory;
  return factory;
}
}  // namespace

void SetWebViewFactory(WebViewFactory factory) {
  Factory() = std::move(factory);
}

IWebView* CreateWebView(QWidget* parent) {
  const WebViewFactory& factory = Factory();
  // An empty std::function tests false, so with no factory installed the caller gets null.
  return factory ? factory(parent) : nullptr;
}

void ShowWebPageUnavailable() {
  ShowCommonMessage(kWebPageUnavailable);
}

}  // namespace shell
