#pragma once
// Whether a window speaks Korean: its title and every shown label, button, group box and list heading
// hold no Latin letters but in the names a caller allows (the programs' names, file names the window
// shows). A mnemonic ("취소(&C)", "&Open") counts as its letter alone, which is no word. Returns one
// line per text that is not Korean, empty when all are. Lists' and combo boxes' items are data (folder
// names, paths) and are not read.
#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>
#include <vector>

namespace uitest {

inline bool SpeaksKorean(QString text, const QStringList& allowed) {
  static const QRegularExpression mnemonic(QStringLiteral("\\(&[^)]\\)|&(?=\\S)"));
  text.remove(mnemonic);
  for (const QString& name : allowed)
    text.remove(name);
  static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
  return !text.contains(latin);
}

inline std::vector<std::string> NotKorean(const QWidget& window, const QStringList& allowed = {}) {
  std::vector<std::string> problems;
  auto check = [&](const QString& what, const QString& text) {
    if (!text.isEmpty() && !SpeaksKorean(text, allowed))
      problems.push_back((what + QStringLiteral(" \"") + text + QStringLiteral("\"")).toStdString());
  };
  check(QStringLiteral("the title"), window.windowTitle());
  if (window.windowTitle().isEmpty())
    problems.push_back("no title");
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window))
      continue;
    const QString what =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (auto* label = qobject_cast<QLabel*>(w))
      check(what, label->text());
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
      check(what, button->text());
    else if (auto* group = qobject_cast<QGroupBox*>(w))
      check(what, group->title());
    else if (auto* header = qobject_cast<QHeaderView*>(w); header != nullptr && header->model() != nullptr) {
      for (int section = 0; section < header->count(); ++section) {
        if (!header->isSectionHidden(section))
          check(what, header->model()->headerData(section, header->orientation()).toString());
      }
    }
  }
  return problems;
}

}  // namespace uitest
