#pragma once
// The page of the embedded browser: it keeps every navigation on https. Service pages load over https
// only; a link, a script, a form or a server redirect that leads anywhere else (http, file, data,
// javascript, ...) is refused in every frame, and the refusal goes to the program's log with the
// address's scheme and host (never its path or query, which may name a patient).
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

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  Log m_log;
};

}  // namespace ui
