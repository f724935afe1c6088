#pragma once
// Where the web dialogs get their browser: the program installs a factory that makes CExplorer1 from
// the web engine module it loads on first use (WebViewModule), tests one that makes a recording fake.
// Without a factory, or when the factory makes none (the module is an optional package of its own),
// there is no browser: the web dialog hands its page to the desktop's browser (the page opener the
// program installs) and does not open; only when that cannot be done either does it tell the user that
// the page cannot be shown.
#include <functional>
#include <string>

class QWidget;

namespace ui {

class IWebView;

// Makes a web view whose widget is a child of `parent` (the parent owns it).
using WebViewFactory = std::function<IWebView*(QWidget* parent)>;

// Installs the factory (an empty one: no browser). User-interface thread only.
void SetWebViewFactory(WebViewFactory factory);
// A new web view in `parent`, or null when no factory is installed.
IWebView* CreateWebView(QWidget* parent);

// Hands a page's address to the desktop's browser: true when it was handed over.
using PageOpener = std::function<bool(const std::u16string& address)>;
// Installs the page opener (an empty one: none). User-interface thread only.
void SetPageOpener(PageOpener opener);
// The page at `address` in the desktop's browser, for a web dialog that has no browser of its own:
// true when the installed opener took it.
bool OpenPageElsewhere(const std::u16string& address);

// What the user reads when a web page cannot be shown (no browser, or its page process ended).
inline constexpr char16_t kWebPageUnavailable[] = u"웹 페이지를 표시할 수 없습니다.";
// Tells the user, in the message dialog, that the page cannot be shown.
void ShowWebPageUnavailable();
// What a web dialog without a browser of its own does with its page: hands it to the desktop's
// browser (true), or tells the user the page cannot be shown (false).
bool ShowPageWithoutView(const std::u16string& address);

}  // namespace ui
