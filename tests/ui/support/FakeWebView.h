#pragma once
// A web view that loads nothing and records every navigation, for tests of the web dialogs.
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/IWebView.h"

namespace tvxtest {

class FakeWebView : public QWidget, public ui::IWebView {
 public:
  struct Navigation {
    std::u16string url;
    int flags = 0;
    std::u16string targetFrame;
    std::string postData;
    std::u16string headers;
  };

  using QWidget::QWidget;

  QWidget* Widget() override { return this; }
  void Navigate(const std::u16string& url, int flags, const std::u16string& targetFrame,
                const std::string& postData, const std::u16string& headers) override {
    navigations.push_back({url, flags, targetFrame, postData, headers});
  }

  void OnPageLost(std::function<void()> handler) override { pageLost = std::move(handler); }

  std::vector<Navigation> navigations;
  std::function<void()> pageLost;  // what the dialog asked to run when the page is lost
};

}  // namespace tvxtest
