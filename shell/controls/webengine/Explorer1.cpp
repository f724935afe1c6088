/*
 * Wraps a QWebEngineView in a plain widget whose zero-margin layout lets the view fill it, and
 * turns the web dialogs' navigate calls into QtWebEngine requests.
 */
#include "shell/controls/webengine/Explorer1.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEngineView>

#include "shell/controls/QtText.h"
#include "shell/controls/WebRequestHeaders.h"

namespace shell {

struct CExplorer1::Browser {
  QWebEngineView* view = nullptr;  // owned by the widget as its child
};

CExplorer1::CExplorer1(QWidget* parent) : QWidget(parent), m_browser(std::make_unique<Browser>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_browser->view = new QWebEngineView(this);
  layout->addWidget(m_browser->view);
}

CExplorer1::~CExplorer1() = default;

bool CExplorer1::Create(const QRect& rect, QWidget* parent, int id) {
  // Qt hides a widget when it is given a new parent, so show() must follow the reparenting.
  setParent(parent);
  setGeometry(rect);
  m_nID = id;
  show();
  return true;
}

void CExplorer1::Navigate(const std::u16string& url, int, const std::u16string&, const std::string& postData,
                          const std::u16string& headers) {
  QWebEngineHttpRequest request(QUrl(ToQString(url)));
  if (!postData.empty()) {
    request.setMethod(QWebEngineHttpRequest::Post);
    // The byte count is passed explicitly, so post data with zero bytes inside is sent whole.
    request.setPostData(QByteArray(postData.data(), static_cast<qsizetype>(postData.size())));
  }
  for (const auto& [name, value] : ParseRequestHeaders(headers))
    request.setHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  m_browser->view->load(request);
}

}  // namespace shell
