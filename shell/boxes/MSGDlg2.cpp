/*
 * Builds the modify-or-send confirmation box in code, with its two buttons and two text lines
 * placed in dialog units of the box's font. Left, Right and Enter become marking and choosing.
 * Clicks and Enter both go through Choose, which records the choice and accepts. Escape falls
 * through to QDialog and rejects, which leaves the choice at kNone. CMSGDlg2Prompt wraps one modal
 * run and returns that choice.
 */
#include "shell/boxes/MSGDlg2.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <tuple>

#include "platform/display/DialogUnits.h"
#include "ui/messages/MessageSink.h"
#include "ui/messages/QtText.h"

namespace shell {

namespace {

QPushButton* MakeButton(QWidget* parent, int id, const QString& text, const QRect& geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::number(id));
  button->setGeometry(geometry);
  // Enter belongs to the box (it chooses the marked button), never to the focused button itself.
  button->setAutoDefault(false);
  return button;
}

QLabel* MakeLine(QWidget* parent, int id, const QRect& geometry) {
  auto* line = new QLabel(parent);
  line->setObjectName(QString::number(id));
  line->setTextFormat(Qt::PlainText);
  line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  line->setGeometry(geometry);
  return line;
}

}  // namespace

CMSGDlg2::CMSGDlg2()
    : QDialog(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("CMSGDlg2"));
  setWindowTitle(ui::ToQString(ui::kCommonMessageCaption));
  setWindowModality(Qt::ApplicationModal);

  // Laid out in the dialog units of its own font.
  const auto du = plat::DialogUnits::Of(QFontMetrics(font()));
  // The size is fixed, so the hand-placed controls never have to follow a resize.
  setFixedSize(du.X(312), du.Y(57));

  m_btnEdit = MakeButton(this, kEditId, QStringLiteral("수   정"), du.Rect(80, 37, 54, 15));
  m_btnSend = MakeButton(this, kSendId, QStringLiteral("전   송"), du.Rect(178, 37, 54, 15));
  m_text = MakeLine(this, kTextId, du.Rect(0, 8, 312, 12));
  m_question = MakeLine(this, kQuestionId, du.Rect(0, 20, 312, 12));
  // Two spare buttons of the layout: hidden and disabled, they take no part.
  for (const auto& [id, text, rect] : {std::tuple{kTmpButton1Id, "TmpBtn1", du.Rect(10, 30, 54, 15)},
                                       std::tuple{kTmpButton2Id, "TmpBtn2", du.Rect(11, 46, 54, 15)}}) {
    QPushButton* spare = MakeButton(this, id, QString::fromLatin1(text), rect);
    spare->setEnabled(false);
    spare->hide();
  }

  // A click chooses its own button whatever is marked; only Enter goes by the mark.
  connect(m_btnEdit, &QPushButton::clicked, this, [this] { Choose(kEdit); });
  connect(m_btnSend, &QPushButton::clicked, this, [this] { Choose(kSend); });
  // The keys are looked at before the control that has the focus sees them.
  m_btnEdit->installEventFilter(this);
  m_btnSend->installEventFilter(this);
}

bool CMSGDlg2::OnInitDialog() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // Centred on the primary screen's whole geometry. Without a primary screen the position is
    // left to Qt.
    move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
  }
  m_text->setText(ui::ToQString(m_strMessage));
  m_question->setText(QStringLiteral("수정하시겠습니까?"));
  // Each opening resets the choice and the mark, so a box run a second time starts as a fresh one.
  m_nChoice = kNone;
  Mark(kEdit);
  return true;
}

int CMSGDlg2::DoModal() {
  OnInitDialog();
  show();
  // Focus goes to "수   정" once the box is shown, matching the mark that OnInitDialog set.
  m_btnEdit->setFocus(Qt::OtherFocusReason);
  // Both buttons accept, so IDOK only says that a button was chosen; Choice tells which one.
  return exec() == QDialog::Accepted ? ui::IDOK : ui::IDCANCEL;
}

void CMSGDlg2::Mark(int button) {
  m_nMarked = button;
  QPushButton* front = button == kSend ? m_btnSend : m_btnEdit;
  QPushButton* back = button == kSend ? m_btnEdit : m_btnSend;
  // The other button loses its default state first, so only one button shows as marked at a time.
  back->setDefault(false);
  front->setDefault(true);
  front->setFocus(Qt::OtherFocusReason);
}

void CMSGDlg2::Choose(int choice) {
  m_nChoice = choice;
  accept();
}

bool CMSGDlg2::PreTranslateKey(int key) {
  switch (key) {
    case Qt::Key_Left:
      Mark(kEdit);
      return true;
    case Qt::Key_Right:
      Mark(kSend);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Any mark other than kSend counts as "수   정".
      Choose(m_nMarked == kSend ? kSend : kEdit);
      return true;
    default:
      return false;
  }
}

bool CMSGDlg2::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the key, so the focused button never acts on Left, Right or Enter
  // itself.
  if (event->type() == QEvent::KeyPress && PreTranslateKey(static_cast<QKeyEvent*>(event)->key()))
    return true;
  return QDialog::eventFilter(watched, event);
}

void CMSGDlg2::keyPressEvent(QKeyEvent* event) {
  if (!PreTranslateKey(event->key()))
    QDialog::keyPressEvent(event);  // Escape: closed without a choice
}

int CMSGDlg2Prompt::Ask(const std::u16string& text) {
  CMSGDlg2 box;
  box.SetMessage(text);
  // DoModal's result is not needed here, since Choice is already 0 when Escape closed the box.
  box.DoModal();
  return box.Choice();
}

}  // namespace shell
