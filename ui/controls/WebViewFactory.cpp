/*
 * Keeps the installed web view factory and page opener in function-local statics, made on first
 * use, and passes the web dialogs' calls through them. An empty function in either one means that
 * path is not available.
 */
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
PageOpener& Opener() {
  static PageOpener opener;
  return opener;
}
}  // namespace

void SetWebViewFactory(WebViewFactory factory) {
  Factory() = std::move(factory);
}

IWebView* CreateWebView(QWidget* parent) {
  const WebViewFactory& factory = Factory();
  return factory ? factory(parent) : nullptr;
}

void SetPageOpener(PageOpener opener) {
  Opener() = std::move(opener);
}

bool OpenPageElsewhere(const std::u16string& address) {
  const PageOpener& opener = Opener();
  // An empty address is refused before the opener is asked at all.
  return !address.empty() && opener && opener(address);
}

void ShowWebPageUnavailable() {
  ShowCommonMessage(kWebPageUnavailable);
}

bool ShowPageWithoutView(const std::u16string& address) {
  if (OpenPageElsewhere(address))
    return true;
  ShowWebPageUnavailable();
  return false;
}

}  // namespace ui
