/*
 * Keeps the embedded browser's page on https and stands in for pages that fail to load. IsAllowed
 * is the one test used here and by the explorer before it loads anything, and Refuse logs only a
 * scheme and host. ShowUnreachable sets two flags and loads generated HTML.
 * acceptNavigationRequest then lets through the one data navigation that follows, sends link
 * clicks on the generated page to the user's web browser, and clears the flags on any other
 * navigation.
 */
#include "ui/webengine/HttpsOnlyPage.h"

#include <utility>

#include "platform/processes/ShellOpen.h"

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
  // For an address without a host, such as a javascript: one, only the scheme is logged; a path or
  // query is never written.
  const QString where =
      url.host().isEmpty() ? url.scheme() : url.scheme() + QLatin1String("://") + url.host();
  m_log(kLogError, "web page: \"" + where.toStdString() + "\" refused (https only)");
}

QString HttpsOnlyPage::UnreachablePage(const QUrl& url, bool browserLink) {
  // The address is fully encoded, then HTML-escaped, so its quotes and angle brackets enter the
  // markup, including the href attribute, as text.
  const QString address = url.toString(QUrl::FullyEncoded).toHtmlEscaped();
  QString page = QStringLiteral(
      "<!DOCTYPE html><html lang=\"ko\"><head><meta charset=\"utf-8\"><title>페이지를 열 수 없습니다</title>"
      "<style>body{font-family:sans-serif;margin:24px;color:#323232;line-height:1.6}"
      "h1{font-size:20px}.address{word-break:break-all;color:#555}</style></head><body>"
      "<h1>페이지를 열 수 없습니다</h1>"
      "<p>서비스의 웹 사이트가 응답하지 않습니다. 인터넷 연결을 확인한 뒤 창을 닫고 다시 시도해 주십시오.</p>"
      "<p>주소: <span class=\"address\">");
  page += address + QStringLiteral("</span></p>");
  // The explorer passes false for an address that was sent a form, so such a page shows the
  // address with no link.
  if (browserLink)
    page += QStringLiteral("<p><a href=\"") + address + QStringLiteral("\">웹 브라우저에서 열기</a></p>");
  page += QStringLiteral("</body></html>");
  return page;
}

void HttpsOnlyPage::ShowUnreachable(const QUrl& url, bool browserLink) {
  if (m_log)
    m_log(kLogError, "web page: \"" + (url.scheme() + QLatin1String("://") + url.host()).toStdString() +
                         "\" could not be loaded; the program's own page is shown");
  // The first flag admits only the next navigation; the second stays set while the page is shown,
  // but only when a link is offered.
  m_loadingOwnPage = true;
  m_showingOwnPage = browserLink;
  setHtml(UnreachablePage(url, browserLink));
}

// std::exchange clears m_loadingOwnPage on whatever navigation comes next, so a later data
// navigation is still refused.
bool HttpsOnlyPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  // The program's own page, as ShowUnreachable has just given it.
  if (std::exchange(m_loadingOwnPage, false) && isMainFrame && url.scheme() == QLatin1String("data"))
    return true;
  // Its link opens the address in the user's web browser, not here.
  if (m_showingOwnPage && type == NavigationTypeLinkClicked) {
    // Only an allowed https address is handed to the shell, and a failed launch is logged; in
    // every case false keeps the program's page in place.
    if (IsAllowed(url) && !plat::ShellOpen(url.toString(QUrl::FullyEncoded).toStdString()) && m_log)
      m_log(kLogError, "web page: the web browser could not be started");
    return false;
  }
  // Any other navigation leaves the program's page, so later link clicks load here again.
  m_showingOwnPage = false;
  if (IsAllowed(url))
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
  // A refused address is logged and not loaded.
  Refuse(url);
  return false;
}

}  // namespace ui
