#pragma once
// A small link label ("바로가기" on yellow, blue text, green while the pointer is over it) that holds
// one web address. ExtractUrl finds the address in a notice text; OpenUrl opens it in the browser,
// only when it is an http or https address.
#include <QWidget>

#include <functional>
#include <string>

namespace shell {

class CUrlStatic : public QWidget {
  Q_OBJECT
 public:
  // Starts the browser with one address; false when it could not be started. Default: plat::ShellOpen.
  using Opener = std::function<bool(const std::string& url)>;
  static constexpr int kShellFailure = 2;  // an error value of the shell (file not found)

  explicit CUrlStatic(QWidget* parent = nullptr, Opener opener = {});

  // The first "http:" of the text up to the first blank after it: 0 with the address (empty when no
  // blank follows) in `url` and in the label; -1 and nothing changed when the text has no "http:".
  static int ExtractUrl(CUrlStatic* label, const std::u16string& text, std::u16string& url);
  // 0 when the browser was started, else kShellFailure (also for an address that is not http/https).
  int OpenUrl();

  std::u16string m_strText = u"바로가기";
  std::u16string m_strUrl;
  int m_nHover = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Opener m_opener;
};

}  // namespace shell
