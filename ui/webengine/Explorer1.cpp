#include "ui/webengine/Explorer1.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <utility>

#include "ui/controls/WebRequestHeaders.h"
#include "ui/messages/QtText.h"
#include "ui/webengine/HttpsOnlyPage.h"

namespace ui {

namespace {
constexpr int kLogError = 2;
}

CExplorer1::CExplorer1(QWidget* parent, Log log) : QWidget(parent), m_log(std::move(log)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new QWebEngineView(this);
  m_page = new HttpsOnlyPage(m_log, view);
  // A page that cannot be loaded shows the program's own page, never the engine's English one.
  m_page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  view->setPage(m_page);
  m_view = view;
  layout->addWidget(view);
  connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
            PageProcessEnded(static_cast<int>(status), exitCode);
          });
  connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
      LoadFailed(info.url(), static_cast<int>(info.errorDomain()), info.errorCode());
  });
}

CExplorer1::~CExplorer1() {
  // The view and its page go first, while this object is whole: their ending reports nothing.
  m_pageLost = nullptr;
  m_page->disconnect(this);
  delete m_view;
}

bool CExplorer1::Create(const QRect& rect, QWidget* parent, int id) {
  setParent(parent);
  setGeometry(rect);
  m_nID = id;
  show();
  return true;
}

void CExplorer1::Navigate(const std::u16string& url, int, const std::u16string&, const std::string& postData,
                          const std::u16string& headers) {
  const QUrl address(ToQString(url));
  if (!HttpsOnlyPage::IsAllowed(address)) {
    m_page->Refuse(address);
    return;
  }
  QWebEngineHttpRequest request(address);
  m_posted = postData.empty() ? QUrl() : address;
  if (!postData.empty()) {
    request.setMethod(QWebEngineHttpRequest::Post);
    request.setPostData(QByteArray(postData.data(), static_cast<qsizetype>(postData.size())));
  }
  for (const auto& [name, value] : ParseRequestHeaders(headers))
    request.setHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  m_page->load(request);
}

void CExplorer1::OnPageLost(std::function<void()> handler) {
  m_pageLost = std::move(handler);
}

void CExplorer1::LoadFailed(const QUrl& url, int domain, int code) {
  // A load stopped on purpose (a newer navigation, a refusal), and a site that answered with an error
  // page of its own (shown as the site sent it), are no unreachable site.
  constexpr int kAborted = -3;
  if (code == kAborted || domain == QWebEngineLoadingInfo::NoErrorDomain ||
      domain == QWebEngineLoadingInfo::HttpStatusCodeDomain || !HttpsOnlyPage::IsAllowed(url))
    return;
  // A page that was sent a form cannot be opened again by its address alone.
  m_page->ShowUnreachable(url, url != m_posted);
}

void CExplorer1::PageProcessEnded(int status, int exitCode) {
  if (m_log)
    m_log(kLogError, "web page: the engine's page process ended (status " + std::to_string(status) +
                         ", code " + std::to_string(exitCode) + "); the page cannot be shown");
  if (auto lost = std::exchange(m_pageLost, nullptr))
    lost();
}

}  // namespace ui
