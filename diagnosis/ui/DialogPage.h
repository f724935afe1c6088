#pragma once
// The base of the tab pages. Enter and Escape do nothing on a page (and in the error list): a page
// never closes itself, and the keys do not reach the main dialog's default button or its Escape.
#include <QWidget>

#include "diagnosis/ui/DialogUnits.h"

class QKeyEvent;

namespace diag {

// True when the key is Enter or Escape without modifiers.
bool IsSwallowedKey(const QKeyEvent& event);

class DialogPage : public QWidget {
 public:
  // The page lays its controls out in dialog units of a `pointSize` font.
  DialogPage(int pointSize, QWidget* parent);

 protected:
  const plat::DialogUnits& Du() const { return m_du; }
  void keyPressEvent(QKeyEvent* event) override;

 private:
  plat::DialogUnits m_du;
};

}  // namespace diag
