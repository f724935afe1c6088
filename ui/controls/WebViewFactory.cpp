#include "ui/controls/WebViewFactory.h"

#include <utility>

#include "ui/controls/IWebView.h"
#include "ui/messages/MessageSink.h"

namespace ui {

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
  return factory ? factory(parent) : nullptr;
}

void ShowWebPageUnavailable() {
  ShowCommonMessage(kWebPageUnavailable);
}

}  // namespace ui
