/*
 * Tests the fixed message dialog and the sinks that show messages. For the dialog it checks the
 * window flags, the fixed layout, how the text is set and cut, and the result each way of closing
 * gives. The window sink must open the dialog or a system box modally and return the pressed
 * button's id. The no-display sink must log and answer the default button at once. The shorthand
 * functions must reach whichever sink is installed. Modal windows are driven from inside their own
 * loop through OnModal.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "core/logs/DurLogger.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/ui/support/RecordingMessageSink.h"
#include "tests/ui/support/WidgetApp.h"
#include "ui/messages/CommonMessage.h"
#include "ui/messages/MessageSink.h"
#include "ui/messages/NoDisplayMessageSink.h"
#include "ui/messages/QtMessageSink.h"

using ui::CCommonMessage;

namespace {

// Runs `act` on the modal window once the modal loop runs, and fails the test if none opened.
void OnModal(std::function<void(QWidget*)> act) {
  // A zero-delay timer fires only once an event loop processes events, so the action runs inside
  // the DoModal or exec loop the test enters next, while the modal window is open.
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    // On failure ASSERT_NE leaves only this lambda, so the action is skipped but the test itself
    // carries on.
    ASSERT_NE(modal, nullptr);
    act(modal);
  });
}

class CommonMessageTest : public ::testing::Test, tvxtest::WithWidgetApp {};

TEST_F(CommonMessageTest, IsAFixedTopmostModalDialogWithoutParent) {
  CCommonMessage dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("DUR 서비스"));
  EXPECT_EQ(dialog.parentWidget(), nullptr);
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(dialog.Button()->text(), QStringLiteral("확   인"));
  EXPECT_TRUE(dialog.m_strMessage.empty());
  // Equal minimum and maximum sizes keep the dialog from being resized.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  // The text field spans the dialog's width above the button and has room for two lines.
  const int line = QFontMetrics(dialog.TextField()->font()).lineSpacing();
  // Worked example: with a line spacing of 16 pixels the field must be 32 to 47 pixels high, so
  // two lines fit and a third does not.
  EXPECT_GE(dialog.TextField()->height(), 2 * line);
  EXPECT_LT(dialog.TextField()->height(), 3 * line);
  EXPECT_LE(dialog.TextField()->geometry().bottom(), dialog.Button()->geometry().top());
}

TEST_F(CommonMessageTest, InitShowsTheTextWithItsLineBreaksAndFocusesTheButton) {
  // Each case pairs a stored UTF-16 message with what the field must show: a CR LF pair becomes
  // one LF, a lone LF stays, and an empty message shows an empty text.
  struct Case {
    std::u16string message;
    QString shown;
  } cases[] = {
      {u"", QString()},
      {u"요양기관코드 설정이 안되었습니다.", QStringLiteral("요양기관코드 설정이 안되었습니다.")},
      {u"첫 줄\r\n둘째 줄", QStringLiteral("첫 줄\n둘째 줄")},
      {u"첫 줄\n둘째 줄", QStringLiteral("첫 줄\n둘째 줄")},
      // Markup is text, not formatting.
      {u"<b>굵게</b>", QStringLiteral("<b>굵게</b>")},
  };
  for (const Case& c : cases) {
    CCommonMessage dialog;
    dialog.m_strMessage = c.message;
    // The dialog is shown first, because a widget that was never shown reports itself invisible
    // and cannot be checked for focus.
    dialog.show();
    EXPECT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.TextField()->text(), c.shown);
    EXPECT_EQ(dialog.TextField()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog.Button()->isVisible());
    // Either focus query is accepted, so the check holds whether or not the dialog window is the
    // active one.
    EXPECT_EQ(QApplication::focusWidget() == dialog.Button() || dialog.focusWidget() == dialog.Button(),
              true);
  }
}

TEST_F(CommonMessageTest, ALongTextIsCutAndTheDialogDoesNotGrow) {
  CCommonMessage dialog;
  const QSize size = dialog.size();
  const QRect field = dialog.TextField()->geometry();
  // Five CR LF lines plus 400 characters is far more than the two-line field holds.
  dialog.m_strMessage = u"1\r\n2\r\n3\r\n4\r\n5\r\n" + std::u16string(400, u'가');
  dialog.show();
  dialog.OnInitDialog();
  QApplication::processEvents();
  EXPECT_EQ(dialog.size(), size);
  EXPECT_EQ(dialog.TextField()->geometry(), field);
  // heightForWidth gives the height the whole text would need at the field's width. Since that is
  // more than the field's height, the text was cut rather than the field grown.
  EXPECT_GT(dialog.TextField()->heightForWidth(field.width()), field.height());
}

TEST_F(CommonMessageTest, ButtonEnterAndEscapeAllCloseIt) {
  // Clicking the button or pressing space on it gives kButtonResult, which is kept apart from
  // Enter's kOkResult and Escape's kCancelResult.
  struct Case {
    const char* name;
    std::function<void(CCommonMessage*)> close;
    int result;
  } cases[] = {
      {"button", [](CCommonMessage* d) { QTest::mouseClick(d->Button(), Qt::LeftButton); },
       CCommonMessage::kButtonResult},
      {"space on the button", [](CCommonMessage* d) { QTest::keyClick(d->Button(), Qt::Key_Space); },
       CCommonMessage::kButtonResult},
      {"enter", [](CCommonMessage* d) { QTest::keyClick(d->Button(), Qt::Key_Return); },
       CCommonMessage::kOkResult},
      {"escape", [](CCommonMessage* d) { QTest::keyClick(d->Button(), Qt::Key_Escape); },
       CCommonMessage::kCancelResult},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCommonMessage dialog;
    dialog.m_strMessage = u"서비스를 준비중 입니다.";
    // Registered before DoModal, this runs inside the dialog's loop and checks that the dialog is
    // the active modal window and already shows its text.
    OnModal([&](QWidget* modal) {
      EXPECT_EQ(modal, &dialog);
      EXPECT_EQ(dialog.TextField()->text(), QStringLiteral("서비스를 준비중 입니다."));
      c.close(&dialog);
    });
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_FALSE(dialog.isVisible());
  }
}

TEST_F(CommonMessageTest, TheWindowSinkShowsTheDialogAndReturnsWhenItCloses) {
  ui::QtMessageSink sink;
  // seen is set only inside the modal callback. Its being true after ShowCommonMessage returns
  // proves the call opened the dialog and waited until Escape closed it.
  bool seen = false;
  OnModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<CCommonMessage*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->TextField()->text(), QStringLiteral("공인인증이 안되었습니다."));
    seen = true;
    QTest::keyClick(dialog->Button(), Qt::Key_Escape);
  });
  sink.ShowCommonMessage(u"공인인증이 안되었습니다.");
  EXPECT_TRUE(seen);
}

// The system boxes answer the id of the pressed button, and their buttons speak Korean as the program
// does everywhere (OK reads as the message dialog's button).
TEST_F(CommonMessageTest, TheWindowSinkAnswersTheSystemBoxesButton) {
  // Each case gives the flags, how the button is pressed, the id the sink must return and every
  // button's caption. Escape on a lone OK still answers IDOK, MB_DEFBUTTON2 makes Enter press No,
  // and Enter on retry-cancel presses Retry.
  struct Case {
    const char* name;
    unsigned flags;
    std::function<void(QMessageBox*)> press;
    int answer;
    QStringList captions;
  } cases[] = {
      {"ok", ui::MB_OK, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, ui::IDOK, {"확   인"}},
      {"escape on ok",
       ui::MB_OK,
       [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); },
       ui::IDOK,
       {"확   인"}},
      {"yes",
       ui::MB_YESNO,
       [](QMessageBox* b) { b->button(QMessageBox::Yes)->click(); },
       ui::IDYES,
       {"예", "아니요"}},
      {"no",
       ui::MB_YESNO,
       [](QMessageBox* b) { b->button(QMessageBox::No)->click(); },
       ui::IDNO,
       {"예", "아니요"}},
      {"enter on the second default",
       ui::MB_YESNO | ui::MB_DEFBUTTON2,
       [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); },
       ui::IDNO,
       {"예", "아니요"}},
      {"escape on ok-cancel",
       ui::MB_OKCANCEL | ui::MB_ICONINFORMATION,
       [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); },
       ui::IDCANCEL,
       {"확   인", "취소"}},
      {"cancel of yes-no-cancel",
       ui::MB_YESNOCANCEL,
       [](QMessageBox* b) { b->button(QMessageBox::Cancel)->click(); },
       ui::IDCANCEL,
       {"예", "아니요", "취소"}},
      {"retry",
       ui::MB_RETRYCANCEL,
       [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); },
       ui::IDRETRY,
       {"다시 시도", "취소"}},
      {"ignore",
       ui::MB_ABORTRETRYIGNORE,
       [](QMessageBox* b) { b->button(QMessageBox::Ignore)->click(); },
       ui::IDIGNORE,
       {"중단", "다시 시도", "무시"}},
  };
  ui::QtMessageSink sink;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("캡션"));
      EXPECT_EQ(box->text(), QStringLiteral("<i>본문</i>"));
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
      // Only the information flag, taken out with MB_ICONMASK, gives an icon; every other case
      // expects none.
      EXPECT_EQ(box->icon(), (c.flags & ui::MB_ICONMASK) == ui::MB_ICONINFORMATION ? QMessageBox::Information
                                                                                   : QMessageBox::NoIcon);
      // Both lists are sorted so the comparison does not depend on the order the box lays out its
      // buttons.
      QStringList captions, expected = c.captions;
      for (const QAbstractButton* button : box->buttons())
        captions << button->text();
      captions.sort();
      expected.sort();
      EXPECT_EQ(captions, expected);
      c.press(box);
    });
    EXPECT_EQ(sink.ShowMessageBox(u"<i>본문</i>", u"캡션", c.flags), c.answer);
  }
}

TEST_F(CommonMessageTest, TopmostBoxesStayOnTop) {
  ui::QtMessageSink sink;
  for (unsigned flags : {ui::MB_OK, ui::MB_OKCANCEL | ui::MB_TOPMOST}) {
    OnModal([&](QWidget* modal) {
      EXPECT_EQ(static_cast<bool>(modal->windowFlags() & Qt::WindowStaysOnTopHint),
                static_cast<bool>(flags & ui::MB_TOPMOST));
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    sink.ShowMessageBox(u"투약이력", u"Tarvenix", flags);
  }
}

// Without a display nothing opens: each message goes to the log with its text, and a box answers its
// default button at once.
TEST_F(CommonMessageTest, WithoutADisplayTheSinkLogsAndAnswersTheDefaultButtonAtOnce) {
  // The recording sink goes on the shared logger so each message can be read back. It is removed
  // before the checks so later tests do not log into it.
  auto log = std::make_shared<tvxtest::RecordingSink>();
  core::g_durLogger.SetSink(log);
  ui::NoDisplayMessageSink sink;
  // Each flag set answers its default button. That is the first button unless MB_DEFBUTTON2 or
  // MB_DEFBUTTON3 names one that exists, so DEFBUTTON3 on two-button OK-cancel still answers IDOK.
  const struct {
    unsigned flags;
    int answer;
  } cases[] = {{ui::MB_OK, ui::IDOK},
               {ui::MB_YESNO | ui::MB_ICONQUESTION, ui::IDYES},
               {ui::MB_YESNO | ui::MB_DEFBUTTON2, ui::IDNO},
               {ui::MB_ABORTRETRYIGNORE | ui::MB_DEFBUTTON3, ui::IDIGNORE},
               {ui::MB_OKCANCEL | ui::MB_DEFBUTTON3, ui::IDOK}};
  for (const auto& c : cases)
    EXPECT_EQ(sink.ShowMessageBox(u"종료를\n하시겠습니까?", u"Tarvenix", c.flags), c.answer) << c.flags;
  sink.ShowCommonMessage(u"요양기관코드 설정이 안되었습니다.");
  core::g_durLogger.SetSink(nullptr);
  // Six entries, one per call: the five boxes, then the common message.
  ASSERT_EQ(log->entries.size(), 6u);
  // Entry 2 is the yes-no box with the second default; its line break appears as a blank and the
  // entry names the No answer.
  EXPECT_EQ(log->entries[2].message, "[MSG] 종료를 하시겠습니까? (no display: not shown, answered No)");
  EXPECT_EQ(log->entries[5].message, "[MSG] 요양기관코드 설정이 안되었습니다. (no display: not shown)");
}

TEST_F(CommonMessageTest, TheShorthandsGoToTheInstalledSink) {
  tvxtest::RecordingMessageSink fake;
  // The fake hands out queued answers in order, and only one is queued, for the yes-no box.
  fake.answers = {ui::IDNO};
  {
    tvxtest::ScopedMessageSink installed(fake);
    ui::ShowCommonMessage(u"알림");
    EXPECT_EQ(ui::ShowMessageBox(u"종료를 하시겠습니까?", ui::MB_YESNO), ui::IDNO);
    // Once the queue is spent, the call without flags still answers IDOK.
    EXPECT_EQ(ui::ShowMessageBox(u"DB ERR"), ui::IDOK);
  }
  ASSERT_EQ(fake.shown.size(), 3u);
  EXPECT_TRUE(fake.shown[0].common);
  // The common message is recorded with its fixed caption, and a box given none gets the program's
  // default caption.
  EXPECT_EQ(fake.shown[0].caption, u"DUR 서비스");
  EXPECT_FALSE(fake.shown[1].common);
  EXPECT_EQ(fake.shown[1].caption, u"Tarvenix");
  EXPECT_EQ(fake.shown[1].flags, ui::MB_YESNO);
  EXPECT_EQ(fake.Texts()[2], u"DB ERR");
  // Uninstalled, the program's windows answer again.
  EXPECT_NE(&ui::Messages(), static_cast<ui::MessageSink*>(&fake));
}

}  // namespace
