#include "results/older/ReasonEdit.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>

#include <algorithm>

namespace results {

CReasonEdit::CReasonEdit(QWidget* parent) : QLineEdit(parent) {
  // Edits by the user only; texts the window sets are no typing.
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (!m_bInInputMethod)
      emit typed();
  });
}

QString CReasonEdit::ShownText() const {
  QString shown = text();
  if (!m_preedit.isEmpty())
    shown.insert(std::clamp(cursorPosition(), 0, static_cast<int>(shown.size())), m_preedit);
  return shown;
}

void CReasonEdit::inputMethodEvent(QInputMethodEvent* event) {
  const QString before = text();
  const QString preeditBefore = m_preedit;
  // One report per input-method event, after both the commit and the new composition are in place.
  m_bInInputMethod = true;
  QLineEdit::inputMethodEvent(event);
  m_bInInputMethod = false;
  m_preedit = event->preeditString();
  if (text() != before || m_preedit != preeditBefore)
    emit typed();
}

void CReasonEdit::CommitComposition() {
  results::CommitComposition(this, m_preedit);
}

void CommitComposition(QWidget* edit, const QString& composing) {
  if (edit == nullptr || composing.isEmpty())
    return;
  QGuiApplication::inputMethod()->commit();
  if (composing.isEmpty())
    return;  // the input method committed it
  QInputMethodEvent commit;
  commit.setCommitString(composing);
  QCoreApplication::sendEvent(edit, &commit);
  QGuiApplication::inputMethod()->reset();
}

void CReasonEdit::SetImeHangul(QWidget* edit) {
  if (edit == nullptr)
    return;
  edit->setInputMethodHints(edit->inputMethodHints() & ~(Qt::ImhPreferLatin | Qt::ImhLatinOnly));
  if (edit->hasFocus())
    QGuiApplication::inputMethod()->update(Qt::ImHints);
}

}  // namespace results
