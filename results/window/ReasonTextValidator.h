#pragma once
// What a reason editor of the result windows lets in: only characters CP949 can carry, and no more than
// the 200 bytes the service takes. Typing or pasting past either is stopped in the editor itself, and
// the user is told why at once (a tip at the editor, kept as its tool tip), so the text shown is always
// the text that is sent.
#include <QValidator>

class QLineEdit;

namespace results {

class ReasonTextValidator : public QValidator {
  Q_OBJECT
 public:
  explicit ReasonTextValidator(QObject* parent = nullptr);

  // Drops the characters without a CP949 form and cuts the text at the limit; always acceptable.
  State validate(QString& input, int& pos) const override;

 signals:
  // The input was changed on its way in; `notice` says why.
  void refused(const QString& notice) const;
};

// Puts a ReasonTextValidator on `edit` whose notices are shown at the edit and kept as its tool tip.
void GuardReasonEditor(QLineEdit* edit);

}  // namespace results
