#pragma once
// An input method at work in an edit, for tests: `committed` goes into the edit as the input method
// commits it, then `composing` stays as the syllable still being composed (not yet part of the text).
#include <QApplication>
#include <QInputMethodEvent>
#include <QString>
#include <QWidget>

namespace tvxtest {

inline void CommitThenCompose(QWidget* edit, const QString& committed, const QString& composing) {
  edit->setFocus();
  QInputMethodEvent commit(QString(), {});
  commit.setCommitString(committed);
  QApplication::sendEvent(edit, &commit);
  QInputMethodEvent preedit(composing, {});
  QApplication::sendEvent(edit, &preedit);
}

}  // namespace tvxtest
