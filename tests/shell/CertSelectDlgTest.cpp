// The certificate selection window offscreen, behind the certificate object, over the test PKI in a
// temporary home: the list, the details, an expired certificate refused, a wrong and then the right
// password, cancelling, browsing, and the choice-only mode that the settings window uses.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/certselect/CertSelectDlg.h"
#include "shell/certselect/QtCertSelector.h"
#include "shell/settings/ConfigControlIds.h"
#include "shell/settings/DurConfigDlg.h"
#include "tests/shell/support/ConfigFixture.h"
#include "tests/ui/support/WidgetApp.h"
#include "ui/messages/QtText.h"

using shell::CertSelectDlg;
using shelltest::kSecondPassword;
using shelltest::kUserPassword;

namespace {

class CertSelectDlgTest : public tvxtest::WithWidgetApp, public shelltest::ConfigTest {
 protected:
  // The empty Kor.ini written here gives the window its Korean texts; the cancelling test removes
  // it and then expects the English title. The selector is set before any test asks the manager
  // for a certificate, so every window opened here goes through m_selector.
  CertSelectDlgTest() {
    m_home.write("Kor.ini", "");
    m_manager->SetSelector(&m_selector);
  }

  // Runs `script` on the window once its modal loop runs; a window the script leaves open is
  // cancelled, so a failing script cannot hang the test.
  void WhenOpen(std::function<void(CertSelectDlg&)> script) {
    // A zero time-out fires once the modal loop that RunCertIf or the settings window starts is
    // handling events, so the active modal widget is then the selection window.
    QTimer::singleShot(0, [this, script] {
      auto* dialog = qobject_cast<CertSelectDlg*>(QApplication::activeModalWidget());
      // A failed ASSERT here returns from this lambda only, not from the test.
      ASSERT_NE(dialog, nullptr);
      // m_shown counts the windows that really opened, so a test can tell a refusal inside the
      // window from a call that opened none.
      ++m_shown;
      script(*dialog);
      // A window that is still shown is rejected, so the call that opened it returns. A successful
      // Confirm has already closed it.
      if (dialog->isVisible())
        dialog->reject();
    });
  }
  // The password is set directly and OK is clicked. A refusal leaves the window open, as the tests
  // check with isVisible.
  static void Confirm(CertSelectDlg& dialog, const char* password) {
    dialog.Password()->setText(QString::fromUtf8(password));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  }
  // The tests read column 0 as the medium, 1 as the subject, 2 as the key usages, 3 as the issuer
  // and 4 as the validity with its mark. The row must exist, so callers first assert the row
  // count.
  static QString Cell(CertSelectDlg& dialog, int row, int column) {
    return dialog.List()->topLevelItem(row)->text(column);
  }

  // The third argument, the text shown to the user, is recorded in order; the title is dropped.
  std::vector<QString> m_said;
  std::vector<QString> m_folders;  // what the folder dialog answers, in turn
  // Both dialogs the window would raise are replaced: messages go to m_said, and folder choices
  // come from m_folders.
  shell::QtCertSelector m_selector{
      shell::CertSelectUi{[this](QWidget*, const QString&, const QString& text) { m_said.push_back(text); },
                          [this](QWidget*, const QString&) {
                            // An empty string stands for a cancelled folder dialog.
                            if (m_folders.empty())
                              return QString();
                            // The front answer is taken and removed, so the next Browse click gets
                            // the following one.
                            QString next = m_folders.front();
                            m_folders.erase(m_folders.begin());
                            return next;
                          }}};
  int m_shown = 0;
};

TEST_F(CertSelectDlgTest, ListsTheCertificatesRefusesAnExpiredOneAndRetriesAWrongPassword) {
  const shell::CertSelectTexts& ko = shell::kKoreanCertTexts;
  WhenOpen([&](CertSelectDlg& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("인증서 선택"));
    EXPECT_TRUE(dialog.Password()->isVisible());
    EXPECT_EQ(dialog.Password()->echoMode(), QLineEdit::Password);
    // These are the three certificates that the config fixture installs.
    ASSERT_EQ(dialog.List()->topLevelItemCount(), 3);
    // "old" (expired) sorts before "user1" and "user2".
    EXPECT_EQ(Cell(dialog, 0, 1), QStringLiteral("이영희()0005555555555555"));
    EXPECT_TRUE(Cell(dialog, 0, 4).endsWith(QStringLiteral("(만료)"))) << Cell(dialog, 0, 4).toStdString();
    EXPECT_EQ(Cell(dialog, 1, 0), QStringLiteral("하드디스크"));
    EXPECT_EQ(Cell(dialog, 1, 1), QStringLiteral("홍길동()0001234567890123"));
    EXPECT_EQ(Cell(dialog, 1, 2), QStringLiteral("전자서명, 부인방지, 키 암호화"));
    EXPECT_EQ(Cell(dialog, 1, 3), QStringLiteral("Accredited Test CA"));
    EXPECT_FALSE(Cell(dialog, 1, 4).contains(QStringLiteral("만료")));

    // Row 0 is the expired one. Any password gets only the refuseExpired text, and the window
    // stays open.
    ASSERT_TRUE(dialog.SelectCandidate(0));
    Confirm(dialog, "x");
    EXPECT_EQ(m_said, std::vector<QString>{ui::ToQString(ko.refuseExpired)});
    EXPECT_TRUE(dialog.isVisible());

    ASSERT_TRUE(dialog.SelectCandidate(1));
    const QString details = dialog.Details()->toPlainText();
    EXPECT_TRUE(details.contains(QStringLiteral("CN=홍길동()0001234567890123"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("일련번호: ")));
    EXPECT_TRUE(details.contains(QString::fromStdString(m_userCert)));
    // A wrong password shows wrongPassword, clears the field and keeps the window open for another
    // try.
    Confirm(dialog, "wrong");
    EXPECT_EQ(m_said.back(), ui::ToQString(ko.wrongPassword));
    EXPECT_TRUE(dialog.Password()->text().isEmpty());
    EXPECT_TRUE(dialog.isVisible());

    m_said.clear();
    Confirm(dialog, kUserPassword);
    EXPECT_TRUE(m_said.empty());
    EXPECT_FALSE(dialog.isVisible());
  });
  // 0 is the result of a signed-in run; the same certificate, key and password then pass
  // ValidatePwd.
  EXPECT_EQ(m_manager->RunCertIf(), 0);
  EXPECT_EQ(m_shown, 1);
  EXPECT_TRUE(m_manager->IsSigned());
  EXPECT_EQ(m_manager->ValidatePwd(m_userCert, KeyOf(m_userCert), net::SecretString(kUserPassword)), 0);
}

// A certificate whose validity period has not begun is marked and refused in words of its own, which
// tell the user to check the computer's clock, not in those for an expired one.
TEST_F(CertSelectDlgTest, ACertificateNotValidYetIsMarkedAndRefusedInItsOwnWords) {
  // Named "zfuture", it sorts after "old", "user1" and "user2", which makes it row 3.
  m_pki.InstallUser(Npki(), "zfuture", m_pki.futureUser, "x");
  WhenOpen([&](CertSelectDlg& dialog) {
    ASSERT_EQ(dialog.List()->topLevelItemCount(), 4);
    EXPECT_EQ(Cell(dialog, 3, 1), QStringLiteral("박민수()0007777777777777"));
    EXPECT_TRUE(Cell(dialog, 3, 4).endsWith(QStringLiteral("(유효기간 전)")))
        << Cell(dialog, 3, 4).toStdString();
    EXPECT_TRUE(Cell(dialog, 0, 4).endsWith(QStringLiteral("(만료)")));
    ASSERT_TRUE(dialog.SelectCandidate(3));
    EXPECT_TRUE(dialog.Details()->toPlainText().contains(QStringLiteral("(UTC) 유효기간 전")));
    Confirm(dialog, "x");
    EXPECT_EQ(m_said, std::vector<QString>{ui::ToQString(shell::kKoreanCertTexts.refuseNotYetValid)});
    EXPECT_EQ(m_said.front(),
              QStringLiteral("아직 유효기간이 시작되지 않은 인증서입니다.\n컴퓨터의 날짜와 시각이 맞는지 "
                             "확인하십시오."));
    EXPECT_TRUE(dialog.isVisible());
  });
  // The refused certificate leaves the window open until WhenOpen rejects it, so the result is
  // 12002, as for cancelling.
  EXPECT_EQ(m_manager->RunCertIf(), 12002);
  EXPECT_EQ(m_shown, 1);
}

TEST_F(CertSelectDlgTest, CancellingAndAnEmptyListLogNobodyIn) {
  WhenOpen([](CertSelectDlg& dialog) { dialog.reject(); });
  EXPECT_EQ(m_manager->RunCertIf(), 12002);
  EXPECT_FALSE(m_manager->IsSigned());

  std::filesystem::remove(m_home.file("Kor.ini"));
  // A single root that does not exist gives an empty list. OK with nothing to choose then says
  // chooseOne.
  m_manager->SetSearchRoots({{m_home.file("nowhere"), net::CertCandidate::Media::HardDisk}});
  WhenOpen([&](CertSelectDlg& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select certificate")) << "no Kor.ini: English";
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(m_said, std::vector<QString>{ui::ToQString(shell::kEnglishCertTexts.chooseOne)});
  });
  EXPECT_EQ(m_manager->RunCertIf(), 12002);
  // Both runs opened a window, the first and the English one.
  EXPECT_EQ(m_shown, 2);
}

TEST_F(CertSelectDlgTest, BrowsedFoldersAddTheirCertificates) {
  const std::string usb = m_home.path() + "/stick";
  const std::string browsed = m_pki.InstallUser(usb + "/NPKI", "user9", m_pki.secondUser, kSecondPassword);
  // Three Browse clicks take these answers in turn. The empty folder gives noneInFolder, the stick
  // adds user9 as row 3 and selects it, and the empty string cancels.
  m_folders = {QString::fromStdString(m_home.file("empty")), QString::fromStdString(usb), QString()};
  std::filesystem::create_directories(m_home.file("empty"));
  std::string certPath, keyPath;
  WhenOpen([&](CertSelectDlg& dialog) {
    ASSERT_TRUE(dialog.BrowseButton()->isVisible());
    QTest::mouseClick(dialog.BrowseButton(), Qt::LeftButton);
    EXPECT_EQ(m_said, std::vector<QString>{ui::ToQString(shell::kKoreanCertTexts.noneInFolder)});
    QTest::mouseClick(dialog.BrowseButton(), Qt::LeftButton);
    ASSERT_EQ(dialog.List()->topLevelItemCount(), 4);
    EXPECT_EQ(dialog.SelectedCandidate(), 3) << "the browsed certificate is selected";
    EXPECT_EQ(Cell(dialog, 3, 1), QStringLiteral("김철수()0009876543210987"));
    QTest::mouseClick(dialog.BrowseButton(), Qt::LeftButton);  // cancelled: nothing changes
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 4);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  });
  // No password is typed before OK here, and the call returns the browsed certificate's path and
  // its key's path.
  EXPECT_EQ(m_manager->SetCertAutoLogin(certPath, keyPath), 0);
  EXPECT_EQ(certPath, browsed);
  EXPECT_EQ(keyPath, KeyOf(browsed));
}

TEST_F(CertSelectDlgTest, TheSettingsWindowChoosesWithoutAPasswordAndChecksItsOwn) {
  shell::CDurConfigDlg* slot = nullptr;
  // The settings window is owned by the unique_ptr below and deleted at the end of the test.
  shell::CDurConfigDlg* settings = shell::CDurConfigDlg::Open(slot, Services());
  const std::unique_ptr<shell::CDurConfigDlg> owned(settings);
  auto* autoLogin = qobject_cast<QCheckBox*>(settings->Control(shell::cfgctl::kCertAutoLogin));
  autoLogin->click();

  WhenOpen([&](CertSelectDlg& dialog) {
    // Even in choice-only mode, the expired row is refused with refuseExpired. Row 2 is then
    // taken.
    EXPECT_FALSE(dialog.Password()->isVisible()) << "choice only";
    ASSERT_TRUE(dialog.SelectCandidate(0));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(m_said, std::vector<QString>{ui::ToQString(shell::kKoreanCertTexts.refuseExpired)});
    ASSERT_TRUE(dialog.SelectCandidate(2));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  });
  qobject_cast<QPushButton*>(settings->Control(shell::cfgctl::kSelectCertificate))->click();
  EXPECT_EQ(m_shown, 1);
  // The settings window shows the chosen path. The password is typed into its own field and
  // checked only when OK is pressed.
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(settings->Control(shell::cfgctl::kCertPath))->toPlainText(),
            QString::fromStdString(m_secondCert));

  QTest::keyClicks(qobject_cast<QLineEdit*>(settings->Control(shell::cfgctl::kCertPassword)),
                   kSecondPassword);
  qobject_cast<QPushButton*>(settings->Control(shell::cfgctl::kOk))->click();
  // No message on OK, and the paths of the second certificate are saved under Option.
  EXPECT_TRUE(m_messages.empty());
  EXPECT_EQ(Ini("Option", "ComCertPath"), m_secondCert);
  EXPECT_EQ(Ini("Option", "ComKeyPath"), KeyOf(m_secondCert));
  // With automatic login saved, RunCertIf signs in with no window, so m_shown stays 1.
  EXPECT_EQ(m_manager->RunCertIf(), 0) << "the automatic login, no window";
  EXPECT_EQ(m_shown, 1);
}

}  // namespace
