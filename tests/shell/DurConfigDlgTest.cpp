// The settings window offscreen: one window at a time, values typed into its controls reach the INI
// files and the main frame gets its messages, the broker switch, the read-only view, the two layouts
// and their sizes, and the password box.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <iterator>
#include <string>
#include <vector>

#include "core/settings/SettingKeys.h"
#include "platform/threads/Messages.h"
#include "shell/settings/ConfigControlIds.h"
#include "shell/settings/DurConfigDlg.h"
#include "tests/shell/support/ConfigFixture.h"
#include "tests/support/widgets/FitCheck.h"
#include "tests/ui/support/WidgetApp.h"

using namespace shell::cfgctl;
using shell::CDurConfigDlg;
using shell::CDurConfigForm;

namespace {

class DurConfigDlgTest : public tvxtest::WithWidgetApp, public shelltest::ConfigTest {
 protected:
  DurConfigDlgTest() {
    // The main frame's answer to the saved settings: it closes the window.
    m_frame.onPost = [this](unsigned id) {
      if (id == plat::WM_CONFIG_APPLIED && m_slot)
        m_slot->PostDestroy();
    };
  }
  ~DurConfigDlgTest() override {
    delete m_slot;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  CDurConfigDlg* Open() { return CDurConfigDlg::Open(m_slot, Services()); }
  template <typename T = QWidget>
  T* Get(int id) {
    return qobject_cast<T*>(m_slot->Control(id));
  }
  static void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  static void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  static int OpenWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      n += qobject_cast<CDurConfigDlg*>(w) && w->isVisible();
    return n;
  }

  CDurConfigDlg* m_slot = nullptr;
};

TEST_F(DurConfigDlgTest, TypedValuesAreSavedTheFrameIsToldAndASecondOpenRaisesTheFirst) {
  CDurConfigDlg* dialog = Open();
  ASSERT_EQ(m_slot, dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("환경설정"));
  EXPECT_EQ(Get<QLineEdit>(kHost1)->text(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(CDurConfigDlg::Open(m_slot, Services()), dialog);
  EXPECT_EQ(OpenWindows(), 1);

  QLineEdit* socket = Get<QLineEdit>(kTimeOut);
  Type(socket, "2x0000");
  EXPECT_EQ(socket->text(), QStringLiteral("20000")) << "numbers only";
  Get<QCheckBox>(kLog)->click();
  QPointer<CDurConfigDlg> guard(dialog);
  Get<QPushButton>(kOk)->click();

  EXPECT_EQ(Ini("Server", "TimeOut"), "20000");
  EXPECT_EQ(Ini("Log", "Log"), "1");
  EXPECT_EQ(core::g_cfgDur->m_nTimeOut, 20000u);
  EXPECT_EQ(m_frame.posted, std::vector<unsigned>{plat::WM_CONFIG_APPLIED});
  EXPECT_TRUE(m_messages.empty());
  EXPECT_EQ(m_slot, nullptr) << "the frame closed it";
  DeleteLater();
  EXPECT_TRUE(guard.isNull());

  CDurConfigDlg* next = Open();
  EXPECT_NE(next, nullptr);
  EXPECT_EQ(m_slot, next);
  EXPECT_EQ(Get<QLineEdit>(kTimeOut)->text(), QStringLiteral("20000"));
}

TEST_F(DurConfigDlgTest, RefusedValuesKeepTheWindowOpenAndTheBrokerSwitchActsAtOnce) {
  Open();
  Type(Get<QLineEdit>(kSyncDbClock), "24");
  Get<QPushButton>(kOk)->click();
  EXPECT_EQ(m_messages, std::vector<std::u16string>{CDurConfigForm::kSyncClockText});
  EXPECT_TRUE(m_frame.posted.empty());
  ASSERT_NE(m_slot, nullptr);
  EXPECT_TRUE(m_slot->isVisible());

  EXPECT_FALSE(Get(kBroHost1)->isEnabled());
  Get<QCheckBox>(kBroker)->click();
  for (int id : {kHost1, kPort1, kHost2, kPort2})
    EXPECT_FALSE(Get(id)->isEnabled()) << id;
  for (int id : {kBroHost1, kBroPort1})
    EXPECT_TRUE(Get(id)->isEnabled()) << id;
}

// A port beyond the range of TCP ports would be cut to the port it wraps to (70000 to 4464), where
// another service may listen: the window refuses it with its message, as it refuses its other values
// out of range, whether it came from the file or was typed, and saves nothing.
TEST_F(DurConfigDlgTest, APortPastTheRangeOfPortsIsRefusedAndNothingIsSaved) {
  SetIni("Broker", "Broker", "1");
  SetIni("Broker", "BRO_Port1", "70000");
  Open();
  EXPECT_EQ(Get<QLineEdit>(kBroPort1)->text(), QStringLiteral("70000"));
  const std::string ini = m_home.read("tarvenix.ini");
  Get<QPushButton>(kOk)->click();
  EXPECT_EQ(m_messages, std::vector<std::u16string>{CDurConfigForm::kPortText});

  Get<QCheckBox>(kBroker)->click();
  Type(Get<QLineEdit>(kPort2), "74737");
  Get<QPushButton>(kOk)->click();
  EXPECT_EQ(m_messages, (std::vector<std::u16string>{CDurConfigForm::kPortText, CDurConfigForm::kPortText}));
  EXPECT_TRUE(m_frame.posted.empty());
  EXPECT_EQ(m_home.read("tarvenix.ini"), ini) << "nothing saved";
  ASSERT_NE(m_slot, nullptr);
  EXPECT_TRUE(m_slot->isVisible());

  Type(Get<QLineEdit>(kPort2), "9201");
  Get<QPushButton>(kOk)->click();
  EXPECT_EQ(m_frame.posted, std::vector<unsigned>{plat::WM_CONFIG_APPLIED});
  EXPECT_EQ(Ini("Broker", "Broker"), "0");
  EXPECT_EQ(Ini("Server", "Port2"), "9201");
}

TEST_F(DurConfigDlgTest, TheReadOnlyViewSavesTheTwoCheckBoxesOnClose) {
  WriteSettings(false, "11112345");
  Open();
  EXPECT_FALSE(Get(kOk)->isVisible());
  EXPECT_EQ(Get<QPushButton>(kCancel)->text(), QStringLiteral("확인"));
  EXPECT_FALSE(Get(kHost1)->isEnabled());
  EXPECT_FALSE(Get(kUseAlimi)->isEnabled());
  EXPECT_TRUE(Get(kLedOnOff)->isEnabled());
  Get<QCheckBox>(kLedOnOff)->click();
  EXPECT_EQ(Ini("Option", "LEDONOFF"), "1");
  QTest::keyClick(m_slot, Qt::Key_Escape);
  EXPECT_EQ(m_slot, nullptr);
  EXPECT_EQ(Ini("Option", "LEDONOFF"), "0");
  EXPECT_TRUE(m_frame.posted.empty());
  DeleteLater();
  EXPECT_EQ(OpenWindows(), 0);
}

void ExpectNothingCutOff(const CDurConfigDlg& dialog) {
  EXPECT_EQ(uitest::ControlsCutOff(dialog), std::vector<std::string>{});
}

TEST_F(DurConfigDlgTest, TheCompactLayoutIsNarrowerAndLowerByTheRuleAndTheFullMenuSwitchesBack) {
  SetSched("SyncDB", "AdminCode", "11912345");
  CDurConfigDlg* dialog = Open();
  const QSize normal = dialog->NormalSize();
  EXPECT_EQ(dialog->size(), QSize(normal.width() - 108, normal.height() - 140));
  EXPECT_TRUE(Get(kFullMenu)->isVisible());
  EXPECT_FALSE(Get(kOldVio)->isVisible());
  EXPECT_FALSE(Get(kCertAutoLogin)->isVisible());
  ExpectNothingCutOff(*dialog);

  Get<QCheckBox>(kFullMenu)->click();
  EXPECT_EQ(dialog->size(), normal);
  EXPECT_TRUE(Get(kOldVio)->isVisible());
  EXPECT_TRUE(Get(kCertAutoLogin)->isVisible());
  EXPECT_TRUE(Get<QCheckBox>(kFullMenu)->isChecked());
  ExpectNothingCutOff(*dialog);
  Get<QCheckBox>(kFullMenu)->click();
  EXPECT_EQ(dialog->size(), QSize(normal.width() - 108, normal.height() - 140));

  // Without the institution code's "9" the window opens full, without the switch.
  delete m_slot;
  SetSched("SyncDB", "AdminCode", "11112345");
  dialog = Open();
  EXPECT_EQ(dialog->size(), normal);
  EXPECT_FALSE(Get(kFullMenu)->isVisible());
  ExpectNothingCutOff(*dialog);
}

// The window is made from the settings' key table: a row that is given a control gets its box, digits
// only, with its label before it and its unit after it on its line of its area, loaded from the file,
// published within the row's range, and disabled in the read-only view; nothing else names it.
TEST_F(DurConfigDlgTest, ARowGivenAControlInTheKeyTableGetsItsBoxInItsPlace) {
  // [Server] MaxBodyLength, which the window does not show, on a fourth line under the time-outs.
  constexpr int kBox = 1200;
  std::vector<core::SettingKey> keys(std::begin(core::kSettingKeys), std::end(core::kSettingKeys));
  for (core::SettingKey& k : keys) {
    if (k.section == "Server" && k.key == "MaxBodyLength")
      k.control = {.id = kBox,
                   .label = u"응답 최대 크기",
                   .unit = u"byte",
                   .area = core::SettingArea::kTimes,
                   .line = 3,
                   .width = 10};
  }
  SetIni("Server", "MaxBodyLength", "2097152");
  shell::ConfigServices services = Services();
  services.keys = keys;
  CDurConfigDlg* dialog = CDurConfigDlg::Open(m_slot, services);
  ASSERT_NE(dialog, nullptr);
  auto* box = Get<QLineEdit>(kBox);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(box->isEnabled());
  EXPECT_EQ(box->text(), QStringLiteral("2097152"));
  auto label = [&](const char16_t* text) -> QLabel* {
    for (QLabel* l : dialog->findChildren<QLabel*>()) {
      if (l->text() == QString::fromUtf16(text))
        return l;
    }
    return nullptr;
  };
  QLabel* before = label(u"응답 최대 크기");
  QLabel* after = label(u"byte");
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  const QRect at = box->geometry();
  EXPECT_LT(before->geometry().right(), at.left());
  EXPECT_GT(after->geometry().left(), at.right());
  EXPECT_TRUE(before->geometry().center().y() == at.center().y() &&
              after->geometry().center().y() == at.center().y());
  // Under the login period's box, in its column.
  const QRect period = Get(kCertTime)->geometry();
  EXPECT_EQ(at.left(), period.left());
  EXPECT_GT(at.top(), period.bottom());
  ExpectNothingCutOff(*dialog);

  Type(box, "9x9");
  EXPECT_EQ(box->text(), QStringLiteral("99")) << "numbers only";
  Get<QPushButton>(kOk)->click();
  EXPECT_EQ(m_frame.posted, std::vector<unsigned>{plat::WM_CONFIG_APPLIED});
  EXPECT_EQ(core::g_cfgDur->m_nMaxBodyLength, 1u << 20) << "the row's range";
  delete m_slot;

  WriteSettings(false, "11112345");
  CDurConfigDlg::Open(m_slot, services);
  ASSERT_NE(Get(kBox), nullptr);
  EXPECT_FALSE(Get(kBox)->isEnabled()) << "the read-only view";
}

TEST_F(DurConfigDlgTest, TheSavedPasswordIsAPlaceholderAndAWrongOneEmptiesTheBox) {
  SaveAutoLogin(m_userCert, Encrypted(shelltest::kUserPassword));
  Open();
  QLineEdit* password = Get<QLineEdit>(kCertPassword);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(password->text().isEmpty());
  EXPECT_EQ(password->placeholderText(), QStringLiteral("저장된 암호 (변경하지 않음)"));
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(m_slot->Control(kCertPath))->toPlainText(),
            QString::fromStdString(m_userCert));
  EXPECT_FALSE(Get(kCertTime)->isEnabled());

  QTest::keyClicks(password, "nope");
  Get<QPushButton>(kOk)->click();
  EXPECT_EQ(m_messages, std::vector<std::u16string>{CDurConfigForm::kWrongPasswordText});
  EXPECT_TRUE(password->text().isEmpty());
  ASSERT_NE(m_slot, nullptr);

  // Turning the automatic login off empties the path and the box.
  QTest::keyClicks(password, "typed");
  Get<QCheckBox>(kCertAutoLogin)->click();
  EXPECT_TRUE(password->text().isEmpty());
  EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(m_slot->Control(kCertPath))->toPlainText().isEmpty());
  EXPECT_FALSE(password->isEnabled());
  EXPECT_TRUE(Get(kCertTime)->isEnabled());
}

}  // namespace
