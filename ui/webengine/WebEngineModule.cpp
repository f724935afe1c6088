#include "ui/webengine/WebEngineModule.h"

#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <QQuickWindow>
#include <utility>

#include "ui/webengine/Explorer1.h"

namespace ui {

void WebEngineModule::SetLog(Log log) {
  m_log = std::move(log);
}

IWebView* WebEngineModule::CreateView(QWidget* parent) {
  // The program's windows share no OpenGL contexts (asking for that at start would load the graphics
  // drivers into every resident program), so the engine draws its pages in software.
  static const bool drawsInSoftware = [] {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QtWebEngineQuick::initialize();
    return true;
  }();
  (void)drawsInSoftware;
  return new CExplorer1(parent, m_log);
}

}  // namespace ui
