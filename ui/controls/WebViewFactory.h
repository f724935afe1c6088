#pragma once
// Where the web dialogs get their browser: the program installs a factory that makes CExplorer1 from
// the web engine module it loads on first use (WebViewModule), tests one that makes a recording fake.
// Without a factory, or when the factory makes none, there is no browser: the web dialog tells the
// user that the page cannot be shown and does not open.
#include <functional>

class QWidget;

namespace ui {

class IWebView;

// Makes a web view whose widget is a child of `parent` (the parent owns it).
using WebViewFactory = std::function<IWebView*(QWidget* parent)>;

// Installs the factory (an empty one: no browser). User-interface thread only.
void SetWebViewFactory(WebViewFactory factory);
// A new web view in `parent`, or null when no factory is installed.
IWebView* CreateWebView(QWidget* parent);

// What the user reads when a web page cannot be shown (no browser, or its page process ended).
inline constexpr char16_t kWebPageUnavailable[] = u"웹 페이지를 표시할 수 없습니다.";
// Tells the user, in the message dialog, that the page cannot be shown.
void ShowWebPageUnavailable();

}  // namespace ui
