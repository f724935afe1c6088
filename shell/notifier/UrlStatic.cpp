/*
 * A clickable link label: it paints its text centred on a yellow box, changes the text colour
 * while the pointer is over it, and on a left-button release opens m_strUrl through its opener.
 */
#include "shell/notifier/UrlStatic.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/processes/ShellOpen.h"
#include "platform/text/Text.h"

namespace shell {

CUrlStatic::CUrlStatic(QWidget* parent, Opener opener) : QWidget(parent), m_opener(std::move(opener)) {
  if (!m_opener)
    m_opener = [](const std::string& url) {
      return plat::ShellOpen(url);
    };
}

int CUrlStatic::ExtractUrl(CUrlStatic* label, const std::u16string& text, std::u16string& url) {
  const size_t start = text.find(u"http:");
  if (start == std::u16string::npos)
    return -1;
  const size_t blank = text.find(u' ', start);
  url = blank == std::u16string::npos ? std::u16string() : text.substr(start, blank - start);
  if (label)
    label->m_strUrl = url;
  return 0;
}

int CUrlStatic::OpenUrl() {
  // The cut to 1023 UTF-16 units comes before the conversion.
  const std::string url = plat::Utf16ToUtf8(m_strUrl.substr(0, 1023));
  if (!plat::IsWebAddress(url) || !m_opener(url))
    return kShellFailure;
  return 0;
}

void CUrlStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(Qt::blue, 1));
  painter.setBrush(Qt::yellow);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  QFont font = painter.font();
  font.setPixelSize(12);
  font.setWeight(QFont::ExtraBold);
  font.setUnderline(true);
  painter.setFont(font);
  painter.setPen(m_nHover ? Qt::darkGreen : Qt::blue);
  painter.drawText(rect(), Qt::AlignCenter, QString::fromStdU16String(m_strText));
}

void CUrlStatic::enterEvent(QEnterEvent*) {
  m_nHover = 1;
  update();
}

void CUrlStatic::leaveEvent(QEvent*) {
  m_nHover = 0;
  update();
}

void CUrlStatic::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    OpenUrl();
}

}  // namespace shell
