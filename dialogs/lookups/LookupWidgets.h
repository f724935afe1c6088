#pragma once
// Small pieces the look-up windows share: controls found by their number, the fonts the windows set
// on their labels and lists, and labelled controls numbered as the dialog templates number them.
#include <QFont>
#include <QString>
#include <QWidget>

namespace dialogs {

// A window's control with number `id` (its object name), or null.
template <typename T = QWidget>
T* ControlOf(const QWidget& window, int id) {
  return window.findChild<T*>(QString::number(id));
}

// Gives a control its number.
template <typename T>
T* Numbered(T* control, int id) {
  control->setObjectName(QString::number(id));
  return control;
}

// The support-centre line of the look-up windows (control 1115).
inline constexpr char16_t kSupportCentreLine[] = u"서비스 문의: DUR 고객지원센터";

// The look-ups' label font: face "사용자글자", `height` pixels, `weight` (700 bold, 500 medium).
QFont LookupFont(int height, int weight);
// The 12-pixel "돋음" font of the look-ups' lists.
QFont ListFont();

}  // namespace dialogs
