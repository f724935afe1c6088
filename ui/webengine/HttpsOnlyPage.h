#pragma once
// The page of the embedded browser: it keeps every navigation on https. Service pages load over https
// only; a link, a script, a form or a server redirect that leads anywhere else (http, file, data,
// javascript, ...) is refused in every frame, and the refusal goes to the program's log with the
// address's scheme and host (never its path or query, which may name a patient).
//
// When a service page cannot be loaded (the site does not answer, its name is not found, its
// certificate is refused), the page shows a Korean page of the program's own instead of the engine's
// English one (ShowUnreachable): the address, and, for a page that was not sent a form, a link that
// opens it in the user's web browser.
#include <QWebEnginePage>

#include <functional>
#include <string>

namespace ui {

class HttpsOnlyPage : public QWebEnginePage {
  Q_OBJECT
 public:
  using Log = std::function<void(int level, const std::string& text)>;

  HttpsOnlyPage(Log log, QObject* parent);

  // Whether `url` may be shown: an https address with a host.
  static bool IsAllowed(const QUrl& url);
  // Logs the refusal of `url` (scheme and host only).
  void Refuse(const QUrl& url) const;
  // Shows the program's own page for the service page `url` that could not be loaded; with
  // `browserLink` it offers to open the address in the web browser.
  void ShowUnreachable(const QUrl& url, bool browserLink);
  // The program's page for `url` (its text, for tests of the module).
  static QString UnreachablePage(const QUrl& url, bool browserLink);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  Log m_log;
  bool m_loadingOwnPage = false;  // the next navigation is the program's own page, set by this object
  bool m_showingOwnPage = false;  // the program's own page is shown: its link opens the web browser
};

}  // namespace ui
