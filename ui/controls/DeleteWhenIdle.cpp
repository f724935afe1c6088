#include "ui/controls/DeleteWhenIdle.h"

#include <QObject>

namespace ui {

DeleteWhenIdle::Scope::~Scope() {
  if (--owner_.depth_ == 0 && owner_.requested_)
    owner_.Schedule();
}

void DeleteWhenIdle::Request() {
  requested_ = true;
  if (depth_ == 0)
    Schedule();
}

void DeleteWhenIdle::Schedule() {
  if (scheduled_ || !window_)
    return;
  scheduled_ = true;
  window_->deleteLater();
}

}  // namespace ui
