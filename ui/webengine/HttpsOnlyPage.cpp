#include "ui/webengine/HttpsOnlyPage.h"

#include <utility>

namespace ui {

namespace {
constexpr int kLogError = 2;
}

HttpsOnlyPage::HttpsOnlyPage(Log log, QObject* parent) : QWebEnginePage(parent), m_log(std::move(log)) {}

bool HttpsOnlyPage::IsAllowed(const QUrl& url) {
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

void HttpsOnlyPage::Refuse(const QUrl& url) const {
  if (!m_log)
    return;
  const QString where =
      url.host().isEmpty() ? url.scheme() : url.scheme() + QLatin1String("://") + url.host();
  m_log(kLogError, "web page: \"" + where.toStdString() + "\" refused (https only)");
}

bool HttpsOnlyPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (IsAllowed(url))
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
  Refuse(url);
  return false;
}

}  // namespace ui
