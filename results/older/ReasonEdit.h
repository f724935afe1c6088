#pragma once
// The reason edit of the older result window (1027): a single-line edit that also reports what the
// input method is composing, so that the suggestions follow the syllable still being typed instead of
// lagging one syllable behind.
#include <QLineEdit>

namespace results {

class CReasonEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CReasonEdit(QWidget* parent = nullptr);

  // The text as the user sees it: the committed text with the composition at the caret.
  QString ShownText() const;
  // True while the input method composes (a syllable not committed yet).
  bool Composing() const { return !m_preedit.isEmpty(); }
  // The syllable being composed becomes part of the text (Enter takes it with it).
  void CommitComposition();

  // Hangul input for `edit`, best effort. Desktop input methods keep their conversion mode per input
  // context and give programs no way to switch it; the edit stops asking for Latin input and tells the
  // input method its hints anew, so an input method that follows the hints takes its native (Hangul)
  // mode. Nothing fails when it does not.
  static void SetImeHangul(QWidget* edit);

 signals:
  // The user changed the text or the composition: typing, deleting, pasting, the input method.
  void typed();

 protected:
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  QString m_preedit;
  bool m_bInInputMethod = false;
};

// Commits what the input method composes in `edit`: the input method is asked to; when `composing`
// (the composition the owner tracks from the edit's input-method events) is still not empty after
// that, the edit takes it as committed and the input method's composition is reset.
void CommitComposition(QWidget* edit, const QString& composing);

}  // namespace results
