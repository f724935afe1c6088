/*
 * Holds reason editors to text that can be sent. validate drops characters without a CP949 form,
 * cuts the rest to the reason limit, moves the caret to match, and emits refused with the reasons.
 * GuardReasonEditor shows those reasons at the edit.
 */
#include "results/window/ReasonTextValidator.h"

#include <QLineEdit>
#include <QPointer>
#include <QToolTip>

#include "results/rules/ReasonSessionText.h"
#include "ui/messages/QtText.h"

namespace results {

using ui::FromQString;
using ui::ToQString;

ReasonTextValidator::ReasonTextValidator(QObject* parent) : QValidator(parent) {}

QValidator::State ReasonTextValidator::validate(QString& input, int& pos) const {
  const std::u16string text = FromQString(input);
  const std::u16string unsendable = WithoutCp949Form(text);
  std::u16string kept;
  // The caret keeps its place among the characters that stay.
  size_t caret = static_cast<size_t>(std::max(pos, 0));
  if (unsendable.empty()) {
    kept = text;
  } else {
    // A surrogate pair is tested as one character. Each dropped character before the caret pulls
    // the caret back by its length: with the caret at 5 and a pair dropped at 2, it ends at 3.
    for (size_t i = 0; i < text.size(); ++i) {
      const bool pair =
          i + 1 < text.size() && QChar::isHighSurrogate(text[i]) && QChar::isLowSurrogate(text[i + 1]);
      const std::u16string character = text.substr(i, pair ? 2 : 1);
      if (WithoutCp949Form(character).empty())
        kept += character;
      else if (i < caret)
        caret -= std::min(caret - i, character.size());
      if (pair)
        ++i;
    }
  }
  const std::u16string cut = CutReasonText(kept);
  // The cut text can only be shorter than the input, so an equal length means nothing was dropped
  // or cut.
  if (cut.size() == text.size())
    return Acceptable;
  QString notice;
  if (!unsendable.empty())
    notice = ToQString(UnsendableTextNotice(unsendable));
  if (cut.size() < kept.size())
    notice += (notice.isEmpty() ? QString() : QStringLiteral("\n")) + ToQString(ReasonLengthNotice());
  input = ToQString(cut);
  pos = static_cast<int>(std::min(caret, cut.size()));
  emit refused(notice);
  // The result is Acceptable even after a change, because the input has already been rewritten to
  // what may be sent.
  return Acceptable;
}

void GuardReasonEditor(QLineEdit* edit) {
  auto* validator = new ReasonTextValidator(edit);
  edit->setValidator(validator);
  // The lambda checks through the QPointer that the edit still exists before touching it.
  QPointer<QLineEdit> target(edit);
  QObject::connect(validator, &ReasonTextValidator::refused, edit, [target](const QString& notice) {
    if (!target)
      return;
    target->setToolTip(notice);
    // The tip is placed just below the edit's bottom-left corner.
    QToolTip::showText(target->mapToGlobal(QPoint(0, target->height())), notice, target);
  });
}

}  // namespace results
