#pragma once
// The slide-out notice window: frameless, above other windows, shown without taking the focus. The
// notice is shown as escaped plain text, its first line bold, http and https addresses as links; a
// click on a link opens it in the browser, marks the notice read (Sched.ini [Alimi] CheckMsg "1") and
// slides the window out, as a click on the close corner does. A notice that slides out on its own
// writes "0" unless the user acted in this run. Under Wayland the compositor places the window (no
// slide); it still stays and goes by the same timers.
//
// The program makes its notifier at start but may never show a notice in a day: the window's content
// (the text control, the link label and the painted skin, which load the fonts) is built when it is
// first needed, so the resident program starts and idles without them.
#include <QWidget>

#include <memory>
#include <string>

#include "net/notices/NoticeOwner.h"
#include "platform/threads/TimerSet.h"
#include "shell/frame/FrameParts.h"
#include "shell/notifier/NotifierSlide.h"
#include "shell/notifier/UrlStatic.h"

class QTextBrowser;

namespace shell {

// The notice as HTML: every character escaped, the part before the first CR bold, http:// and
// https:// addresses (up to the next blank or line end) as links; nothing else becomes markup.
QString NoticeHtml(const std::u16string& text);

class CTaskbarNotifier : public QWidget, public Notifier, private NotifierSurface {
  Q_OBJECT
 public:
  static constexpr int kSkinWidth = 330;
  static constexpr int kSkinHeight = 170;

  // `timers`: null for the window's own timers; `opener` starts the browser (default plat::ShellOpen).
  explicit CTaskbarNotifier(plat::TimerSet* timers = nullptr, CUrlStatic::Opener opener = {});
  ~CTaskbarNotifier() override;

  void Create(CMainFrame& owner) override;
  // Paints the skin; builds the window's content first when needed.
  bool SetSkin();
  void SetTextFont();
  void SetStayTime(uint32_t ms) override;
  void SetLink(const std::u16string& url) override;
  void Hide() override;
  void Show(const std::u16string& text) override;

  // The close corner (x >= 311, y <= 19) or a link.
  void OnCloseCorner();
  void OnLinkClicked(const QUrl& url);

  NotifierSlide& Slide() { return m_slide; }
  // The content, built when first asked for.
  QTextBrowser& TextControl();
  CUrlStatic& LinkLabel();
  bool HasContent() const { return m_pText != nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void ShowWindow() override;
  void HideWindow() override;
  void Place(int x, int y, int width, int height) override;
  void Repaint() override;
  void WriteCheckMsg(const char* value) override;
  // The text control and the link label, once.
  void BuildContent();

  std::unique_ptr<plat::TimerSet> m_ownTimers;
  plat::TimerSet& m_timers;
  NotifierSlide m_slide;
  CUrlStatic::Opener m_opener;
  QTextBrowser* m_pText = nullptr;
  CUrlStatic* m_pLink = nullptr;
  QPixmap m_skin;
  std::u16string m_strLastText;
  bool m_bPlaces = true;
};

}  // namespace shell
