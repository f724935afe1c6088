/*
 * Implements the notice window on top of a NotifierSlide. NoticeHtml turns the notice text into
 * HTML. BuildContent makes the text control, the link label and the painted skin the first time
 * any of them is needed. The window itself is the NotifierSurface that the slide shows, hides,
 * places and writes through. Show passes the primary screen's work area and size to the slide, and
 * the slide's timer ticks come back through the handler set in the constructor. A click on a link
 * or on the close corner dismisses the slide.
 */
#include "shell/notifier/TaskbarNotifier.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextBrowser>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "platform/files/IniFile.h"
#include "platform/processes/ShellOpen.h"
#include "platform/text/Text.h"

namespace shell {

namespace {

bool StartsWithWebScheme(const std::u16string& text, size_t at, size_t& schemeLength) {
  for (const std::u16string scheme : {u"http://", u"https://"}) {
    if (text.compare(at, scheme.size(), scheme) == 0) {
      schemeLength = scheme.size();
      return true;
    }
  }
  return false;
}

bool IsBreak(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'"' || c == u'<' || c == u'>';
}

QString EscapedLines(const std::u16string& text) {
  QString html;
  size_t i = 0;
  while (i < text.size()) {
    size_t schemeLength = 0;
    if (StartsWithWebScheme(text, i, schemeLength)) {
      size_t end = i;
      while (end < text.size() && !IsBreak(text[end]))
        ++end;
      if (end > i + schemeLength) {
        const QString url = QString::fromStdU16String(text.substr(i, end - i)).toHtmlEscaped();
        html += QStringLiteral("<a href=\"%1\">%1</a>").arg(url);
        i = end;
        continue;
      }
    }
    const char16_t c = text[i++];
    if (c == u'\r') {
      if (i < text.size() && text[i] == u'\n')
        ++i;
      html += QStringLiteral("<br>");
    } else if (c == u'\n') {
      html += QStringLiteral("<br>");
    } else {
      html += QString(QChar(c)).toHtmlEscaped();
    }
  }
  return html;
}

}  // namespace

// The first CR splits the text, and the CR stays in the second part so EscapedLines turns it into
// the <br>. Example: "Title\r\nBody" gives "<b>Title</b><br>Body"; a text with only LF line ends
// gets no bold line.
QString NoticeHtml(const std::u16string& text) {
  const size_t cr = text.find(u'\r');
  if (cr == std::u16string::npos)
    return EscapedLines(text);
  return QStringLiteral("<b>") + EscapedLines(text.substr(0, cr)) + QStringLiteral("</b>") +
         EscapedLines(text.substr(cr));
}

// m_ownTimers is declared before m_timers, so when `timers` is null the own QtTimerSet already
// exists when m_timers binds to it. m_slide then takes those timers and this window as its
// surface.
CTaskbarNotifier::CTaskbarNotifier(plat::TimerSet* timers, CUrlStatic::Opener opener)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_ownTimers(timers ? nullptr : std::make_unique<plat::QtTimerSet>()),
      m_timers(timers ? *timers : *m_ownTimers),
      m_slide(m_timers, *this),
      m_opener(std::move(opener)) {
  if (!m_opener)
    m_opener = [](const std::string& url) {
      return plat::ShellOpen(url);
    };
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(QStringLiteral("DUR 알리미"));
  setMouseTracking(true);
  // Every tick goes to the slide, whose state is the running timer's id. The destructor clears
  // this handler, because the lambda holds `this`.
  m_timers.SetHandler([this](unsigned id) { m_slide.OnTimer(id); });
  m_bPlaces = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  m_slide.SetSkinSize(kSkinWidth, kSkinHeight);
}

// Runs its body once. m_pText is set before SetTextFont and SetSkin, which call BuildContent again
// and return at this guard; without that order they would recurse without end.
void CTaskbarNotifier::BuildContent() {
  if (m_pText)
    return;
  m_pLink = new CUrlStatic(this, m_opener);
  m_pLink->setGeometry(127, 135, 118, 18);
  m_pLink->hide();

  m_pText = new QTextBrowser(this);
  m_pText->setGeometry(3, 41, 323, 125);
  // The browser follows no link by itself; anchorClicked hands each one to OnLinkClicked.
  m_pText->setOpenLinks(false);
  m_pText->setReadOnly(true);
  m_pText->setFrameShape(QFrame::NoFrame);
  m_pText->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; color: rgb(0,0,90); }"));
  m_pText->viewport()->setAutoFillBackground(false);
  connect(m_pText, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OnLinkClicked(url); });
  SetTextFont();
  SetSkin();
}

QTextBrowser& CTaskbarNotifier::TextControl() {
  BuildContent();
  return *m_pText;
}

CUrlStatic& CTaskbarNotifier::LinkLabel() {
  BuildContent();
  return *m_pLink;
}

CTaskbarNotifier::~CTaskbarNotifier() {
  m_timers.SetHandler({});
}

// The skin and the text font wait for the first notice (BuildContent).
void CTaskbarNotifier::Create(CMainFrame&) {}

bool CTaskbarNotifier::SetSkin() {
  BuildContent();
  QPixmap skin(kSkinWidth, kSkinHeight);
  QPainter painter(&skin);
  QLinearGradient body(0, 0, 0, kSkinHeight);
  body.setColorAt(0, QColor(0xf4, 0xf8, 0xff));
  body.setColorAt(1, QColor(0xdc, 0xe8, 0xf8));
  painter.fillRect(skin.rect(), body);
  painter.fillRect(QRect(0, 0, kSkinWidth, 38), QColor(0x1f, 0x5f, 0xbf));
  QFont title = painter.font();
  title.setPixelSize(14);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(Qt::white);
  painter.drawText(QRect(10, 0, kSkinWidth - 40, 38), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("새 알림 메시지"));
  // This 19 by 19 square from x 311 is the area that mouseReleaseEvent treats as the close corner.
  painter.drawText(QRect(311, 0, 19, 19), Qt::AlignCenter, QStringLiteral("×"));
  painter.setPen(QColor(0x1f, 0x5f, 0xbf));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(skin.rect().adjusted(0, 0, -1, -1));
  painter.end();
  m_skin = skin;
  m_slide.SetSkinSize(m_skin.width(), m_skin.height());
  return true;
}

void CTaskbarNotifier::SetTextFont() {
  BuildContent();
  QFont font(QStringLiteral("NanumGothic"));
  font.setPointSize(10);
  m_pText->setFont(font);
  m_pText->document()->setDefaultFont(font);
}

void CTaskbarNotifier::SetStayTime(uint32_t ms) {
  m_slide.SetStayTime(ms);
}

void CTaskbarNotifier::SetLink(const std::u16string& url) {
  LinkLabel().m_strUrl = url;
}

void CTaskbarNotifier::Hide() {
  m_slide.Hide();
}

// The same text shown again keeps the Acted flag, so its slide-out still counts the user's earlier
// action; any different text clears the flag.
void CTaskbarNotifier::Show(const std::u16string& text) {
  // A new notice asks for the user's attention again.
  if (text != m_strLastText)
    m_slide.ClearActed();
  m_strLastText = text;
  TextControl().setHtml(NoticeHtml(text));
  QScreen* screen = QGuiApplication::primaryScreen();
  ScreenRect work;
  int width = 0, height = 0;
  if (screen) {
    const QRect area = screen->availableGeometry();
    // ScreenRect's right and bottom are exclusive, so they are left plus width and top plus
    // height. Example: an area at (0,0) of 1920 by 1040 gives right 1920 and bottom 1040.
    work = {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    width = screen->geometry().width();
    height = screen->geometry().height();
  }
  m_slide.Show(work, width, height);
}

void CTaskbarNotifier::OnCloseCorner() {
  m_slide.Dismiss();
}

void CTaskbarNotifier::OnLinkClicked(const QUrl& url) {
  // The address is cut to 1023 bytes of UTF-8. It is logged when it is not a web address or when
  // the opener cannot start it, and the window slides out either way.
  const std::string address = url.toString().toStdString().substr(0, 1023);
  if (!plat::IsWebAddress(address) || !m_opener(address))
    core::g_durLogger.Log("notifier: the link could not be opened", nullptr, core::LOG_ERROR);
  m_slide.Dismiss();
}

void CTaskbarNotifier::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, m_skin);
}

void CTaskbarNotifier::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton && p.x() >= 311 && p.y() <= 19)
    OnCloseCorner();
}

void CTaskbarNotifier::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  setCursor(p.x() > 311 && p.y() < 19 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CTaskbarNotifier::ShowWindow() {
  if (m_bPlaces)
    setGeometry(0, 0, 0, 0);
  QWidget::show();
}

void CTaskbarNotifier::HideWindow() {
  QWidget::hide();
}

void CTaskbarNotifier::Place(int x, int y, int width, int height) {
  if (!m_bPlaces) {
    resize(width, height);
    return;
  }
  setGeometry(x, y, width, height);
}

void CTaskbarNotifier::Repaint() {
  update();
}

void CTaskbarNotifier::WriteCheckMsg(const char* value) {
  const std::string sched = plat::Utf16ToUtf8(core::g_cfgDur.Get()->m_strSchedIniPath);
  if (!plat::WriteProfileString(sched, "Alimi", "CheckMsg", value))
    core::g_durLogger.Log("notifier: [Alimi] CheckMsg not written", nullptr, core::LOG_ERROR);
}

}  // namespace shell
