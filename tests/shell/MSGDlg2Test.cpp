// The confirmation box offscreen: its layout, the keys and buttons that choose, and the prompt of the
// result set.
#include "shell/boxes/MSGDlg2.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include "tests/ui/support/WidgetApp.h"
#include "ui/messages/MessageSink.h"

using shell::CMSGDlg2;

namespace {

// Runs `act` on the modal box once its loop runs; fails the test when none opened.
void OnModal(std::function<void(CMSGDlg2*)> act) {
  // A zero-delay single shot runs only once DoModal's event loop is spinning, so activeModalWidget
  // is the box by then. If the assertion fails, it returns only from this lambda, so act is
  // skipped.
  QTimer::singleShot(0, [act = std::move(act)] {
    auto* box = qobject_cast<CMSGDlg2*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    act(box);
  });
}

// Key presses as the user types them, each to the widget that has the focus.
void Type(CMSGDlg2* box, const std::vector<Qt::Key>& keys) {
  for (Qt::Key key : keys) {
    // If nothing has focus, the key goes to the box itself, so it still reaches the dialog's key
    // handling.
    QWidget* target = box->focusWidget() ? box->focusWidget() : box;
    QTest::keyClick(target, key);
  }
}

class MSGDlg2Test : public ::testing::Test, tvxtest::WithWidgetApp {};

TEST_F(MSGDlg2Test, OpensCentredOnTopWithTheTextAndTheQuestion) {
  CMSGDlg2 box;
  box.SetMessage(u"\"아무거나 적은 사유\" 입력한 사유가 부적절합니다.");
  OnModal([](CMSGDlg2* b) {
    EXPECT_EQ(b->windowTitle(), QStringLiteral("DUR 서비스"));
    EXPECT_EQ(b->parentWidget(), nullptr);
    EXPECT_TRUE(b->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(b->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(b->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(b->windowModality(), Qt::ApplicationModal);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The box is centred on the primary screen. For example, on a 1920-wide screen a 400-wide box
    // sits at x = 960 - 200 = 760.
    EXPECT_EQ(b->x(), screen.width() / 2 - b->width() / 2);
    EXPECT_EQ(b->y(), screen.height() / 2 - b->height() / 2);
    EXPECT_EQ(b->TextLine()->text(), QStringLiteral("\"아무거나 적은 사유\" 입력한 사유가 부적절합니다."));
    EXPECT_EQ(b->TextLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(b->QuestionLine()->text(), QStringLiteral("수정하시겠습니까?"));
    EXPECT_EQ(b->EditButton()->text(), QStringLiteral("수   정"));
    EXPECT_EQ(b->SendButton()->text(), QStringLiteral("전   송"));
    // "수   정" stands left of "전   송", both below the two lines.
    EXPECT_LT(b->EditButton()->x(), b->SendButton()->x());
    // geometry().bottom() is the last pixel row of the question line. The buttons start at or
    // below it.
    EXPECT_GE(b->EditButton()->y(), b->QuestionLine()->geometry().bottom());
    // Before any key is pressed, the mark and the focus rest on the edit button.
    EXPECT_EQ(b->Marked(), CMSGDlg2::kEdit);
    EXPECT_EQ(b->focusWidget(), b->EditButton());
    // Rejecting from inside the loop makes DoModal return IDCANCEL.
    b->reject();
  });
  EXPECT_EQ(box.DoModal(), ui::IDCANCEL);
}

TEST_F(MSGDlg2Test, KeysAndButtonsChoose) {
  struct Case {
    const char* name;
    std::function<void(CMSGDlg2*)> act;
    int result;
    int choice;
  } cases[] = {
      {"Enter", [](CMSGDlg2* b) { Type(b, {Qt::Key_Return}); }, ui::IDOK, CMSGDlg2::kEdit},
      {"Right, Enter",
       [](CMSGDlg2* b) {
         // A single Right moves the mark to send, and Return chooses it.
         Type(b, {Qt::Key_Right, Qt::Key_Return});
       },
       ui::IDOK, CMSGDlg2::kSend},
      {"Right, Left, Enter",
       [](CMSGDlg2* b) {
         // Key_Enter (the keypad key) chooses in the same way as Return.
         Type(b, {Qt::Key_Right, Qt::Key_Left, Qt::Key_Enter});
       },
       ui::IDOK, CMSGDlg2::kEdit},
      {"Right, Right, Enter",
       [](CMSGDlg2* b) {
         // A second Right leaves the mark on send. It does not wrap around to edit.
         Type(b, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Enter});
       },
       ui::IDOK, CMSGDlg2::kSend},
      {"Escape", [](CMSGDlg2* b) { Type(b, {Qt::Key_Escape}); }, ui::IDCANCEL, CMSGDlg2::kNone},
      {"Right, Escape",
       [](CMSGDlg2* b) {
         // Escape cancels with no choice, whatever the mark was.
         Type(b, {Qt::Key_Right, Qt::Key_Escape});
       },
       ui::IDCANCEL, CMSGDlg2::kNone},
      {"click 1097", [](CMSGDlg2* b) { QTest::mouseClick(b->SendButton(), Qt::LeftButton); }, ui::IDOK,
       CMSGDlg2::kSend},
      {"click 1098 after Right",
       [](CMSGDlg2* b) {
         Type(b, {Qt::Key_Right});
         // A click chooses its own button, even when the mark is on the other one.
         QTest::mouseClick(b->EditButton(), Qt::LeftButton);
       },
       ui::IDOK, CMSGDlg2::kEdit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case uses a fresh box, so no mark or choice carries over from the previous case.
    CMSGDlg2 box;
    box.SetMessage(u"사유");
    OnModal(c.act);
    EXPECT_EQ(box.DoModal(), c.result);
    EXPECT_EQ(box.Choice(), c.choice);
    // Choosing or cancelling also hides the box.
    EXPECT_FALSE(box.isVisible());
  }
}

TEST_F(MSGDlg2Test, ArrowsMoveTheMarkAndTheFocus) {
  CMSGDlg2 box;
  OnModal([](CMSGDlg2* b) {
    Type(b, {Qt::Key_Right});
    EXPECT_EQ(b->Marked(), CMSGDlg2::kSend);
    EXPECT_EQ(b->focusWidget(), b->SendButton());
    // The default-button flag moves with the mark, so a following Return presses the marked
    // button.
    EXPECT_TRUE(b->SendButton()->isDefault());
    EXPECT_FALSE(b->EditButton()->isDefault());
    Type(b, {Qt::Key_Left});
    EXPECT_EQ(b->Marked(), CMSGDlg2::kEdit);
    EXPECT_EQ(b->focusWidget(), b->EditButton());
    EXPECT_TRUE(b->EditButton()->isDefault());
    // Arrow keys only move the mark. They never close the box.
    EXPECT_TRUE(b->isVisible());
    b->reject();
  });
  box.DoModal();
}

TEST_F(MSGDlg2Test, ThePromptAnswersTheChoiceAndZeroForEscape) {
  shell::CMSGDlg2Prompt prompt;
  struct Case {
    std::vector<Qt::Key> keys;
    int answer;
  } cases[] = {{{Qt::Key_Return}, 1}, {{Qt::Key_Right, Qt::Key_Return}, 2}, {{Qt::Key_Escape}, 0}};
  for (const Case& c : cases) {
    // The lambda captures c by reference. This works because Ask runs the modal loop, and with it
    // the lambda, before the loop moves on to the next case.
    OnModal([&](CMSGDlg2* b) {
      EXPECT_EQ(b->TextLine()->text(), QStringLiteral("\"의미없는 텍스트\""));
      Type(b, c.keys);
    });
    // Ask opens its own box showing the given text. It answers 1 for edit, 2 for send and 0 for
    // Escape.
    EXPECT_EQ(prompt.Ask(u"\"의미없는 텍스트\""), c.answer);
  }
}

}  // namespace
