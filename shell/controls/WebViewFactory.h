#pragma once
// Where the web dialogs get their browser: the program installs a factory that makes CExplorer1
// (QtWebEngine) at start-up, tests one that makes a recording fake. Without a factory there is no
// browser and a web dialog shows its frame only.
#include <functional>

class QWidget;

namespace shell {

class IWebView;

// Makes a web view whose widget is a child of `parent` (the parent owns it).
using WebViewFactory = std::function<IWebView*(QWidget* parent)>;

// Installs the factory (an empty one: no browser). User-interface thread only.
void SetWebViewFactory(WebViewFactory factory);
// A new web view in `parent`, or null when no factory is installed.
IWebView* CreateWebView(QWidget* parent);

}  // namespace shell
