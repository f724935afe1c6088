#pragma once
// The web engine module: a Qt plugin that the program loads the first time a web page opens, so that
// the resident program itself carries no web engine until a page is wanted. It makes CExplorer1 views.
#include <QObject>

#include "ui/controls/IWebViewModule.h"

namespace ui {

class WebEngineModule : public QObject, public IWebViewModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID TVX_WEBVIEW_MODULE_IID)
  Q_INTERFACES(ui::IWebViewModule)
 public:
  void SetLog(Log log) override;
  IWebView* CreateView(QWidget* parent) override;

 private:
  Log m_log;
};

}  // namespace ui
