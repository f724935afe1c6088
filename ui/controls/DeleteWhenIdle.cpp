/*
 * Counts running handlers and defers a requested deleteLater() until the count returns to zero,
 * issuing it at most once.
 */
#include "ui/controls/DeleteWhenIdle.h"

#include <QObject>

namespace ui {

DeleteWhenIdle::Scope::~Scope() {
  if (--m_owner.m_depth == 0 && m_owner.m_requested)
    m_owner.Schedule();
}

void DeleteWhenIdle::Request() {
  m_requested = true;
  if (m_depth == 0)
    Schedule();
}

void DeleteWhenIdle::Schedule() {
  if (m_scheduled || !m_window)
    return;
  m_scheduled = true;
  m_window->deleteLater();
}

}  // namespace ui
