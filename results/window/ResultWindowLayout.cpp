#include "results/window/ResultWindowLayout.h"

namespace results {

ResultWindowRects TemplateRects() {
  ResultWindowRects r;
  r.client = DialogRect(0, 0, 693, 485);
  r.topGrid = DialogRect(8, 23, 675, 122);
  r.detailGrid = DialogRect(8, 218, 675, 221);
  r.status = DialogRect(7, 468, 326, 8);
  r.updateButton = DialogRect(344, 464, 80, 18);
  r.reasonButton = DialogRect(598, 150, 80, 18);
  r.okButton = DialogRect(598, 464, 80, 18);
  r.cancelButton = DialogRect(507, 464, 80, 18);
  r.batchBox = DialogRect(10, 154, 126, 10);
  r.codeRBox = DialogRect(323, 154, 118, 10);
  r.previousBox = DialogRect(156, 154, 147, 10);
  return r;
}

ResultWindowRects ResizeRects(const ResultWindowRects& opening, QSize clientNow) {
  const int dx = clientNow.width() - opening.client.width();
  const int dy = clientNow.height() - opening.client.height();
  ResultWindowRects r = opening;
  r.client = QRect(QPoint(0, 0), clientNow);
  r.topGrid.setSize(opening.topGrid.size() + QSize(dx, dy));
  r.detailGrid =
      QRect(opening.detailGrid.topLeft() + QPoint(0, dy), opening.detailGrid.size() + QSize(dx, 0));
  for (QRect* button : {&r.reasonButton, &r.updateButton, &r.okButton, &r.cancelButton})
    button->translate(dx, dy);
  for (QRect* below : {&r.status, &r.codeRBox, &r.batchBox, &r.previousBox})
    below->translate(0, dy);
  return r;
}

QPoint CentredOn(const QRect& screen, QSize size) {
  return QPoint(screen.left() + screen.width() / 2 - size.width() / 2,
                screen.top() + screen.height() / 2 - size.height() / 2);
}

ScreenFit FitToScreen(QSize window, QSize screen) {
  ScreenFit fit{window, false};
  if (window.width() > screen.width()) {
    fit.size.setWidth(screen.width());
    fit.reduced = true;
  }
  if (window.height() > screen.height()) {
    fit.size.setHeight(screen.height());
    fit.reduced = true;
  }
  return fit;
}

}  // namespace results
