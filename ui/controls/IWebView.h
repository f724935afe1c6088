#pragma once
// The embedded web browser as the web dialogs use it: a widget that navigates. The dialogs hold it
// through this interface; the program gives them CExplorer1 from the web engine module it loads on
// first use (WebViewModule), tests a recording fake.
#include <functional>
#include <string>

class QWidget;

namespace ui {

class IWebView {
 public:
  virtual ~IWebView() = default;

  // The widget to place in the dialog.
  virtual QWidget* Widget() = 0;
  // Loads `url`. `postData` (bytes as they are sent; empty: a GET) and `headers` (lines "Name: value"
  // separated by CR LF) travel in memory. `flags` and `targetFrame` are the caller's navigation
  // options (0 and empty: this view). Only https addresses load; any other is refused.
  virtual void Navigate(const std::u16string& url, int flags, const std::u16string& targetFrame,
                        const std::string& postData, const std::u16string& headers) = 0;
  // `handler` runs once the page can no longer be shown (the engine's page process ended); the dialog
  // then tells the user and closes. The cause has been logged.
  virtual void OnPageLost(std::function<void()> handler) = 0;
};

}  // namespace ui
