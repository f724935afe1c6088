/*
 * Tests installing Qt's Korean translation. A test fixture strips every translator before and
 * after each case. The cases check Korean text after a first install, a single translator after
 * repeated calls, English when the file is absent or unreadable, and that a host's own translator
 * of Qt's texts is left in charge.
 */
#include "platform/display/QtKorean.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"

using namespace plat;

namespace {

// Goes through whatever translators are installed, so it returns "OK" when none translate this
// text.
QString OkText() {
  return QCoreApplication::translate("QPlatformTheme", "OK");
}

// A program that translates Qt's texts itself, into another language.
struct HostTranslation : QTranslator {
  // Only the one text gets an answer; the null QString for everything else counts as no
  // translation, so Qt falls back to the source text.
  QString translate(const char* context, const char* source, const char*, int) const override {
    return QByteArray(context) == "QPlatformTheme" && QByteArray(source) == "OK" ? QStringLiteral("OK!")
                                                                                 : QString();
  }
  bool isEmpty() const override { return false; }
};

// Every case starts from an application without translations and leaves none behind.
class QtKoreanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tvxtest::EnsureQtApp();
    RemoveTranslations();
  }
  void TearDown() override { RemoveTranslations(); }
  // Only translators parented directly to the application are found, removed and deleted. The
  // closing assert proves that OK is English again; a failure returns only from this helper.
  static void RemoveTranslations() {
    for (QTranslator* t :
         QCoreApplication::instance()->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
      QCoreApplication::removeTranslator(t);
      delete t;
    }
    ASSERT_EQ(OkText(), QStringLiteral("OK"));
  }
};

TEST_F(QtKoreanTest, QtsOwnTextsBecomeKoreanOnce) {
  // The file path is printed on failure to show which file was tried.
  ASSERT_EQ(InstallQtKorean(), QtKorean::Installed) << QtKoreanFile().toStdString();
  EXPECT_EQ(OkText(), QStringLiteral("확인"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("취소"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("다음에서 찾기:"));
  // A second call keeps the one translation.
  EXPECT_EQ(InstallQtKorean(), QtKorean::AlreadyTranslated);
  // The count of one shows the second call added no further translator.
  EXPECT_EQ(QCoreApplication::instance()->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(QtKoreanTest, WithoutTheFileQtsTextsStayEnglish) {
  const tvxtest::TempHome home;
  home.write("empty/.keep", "");
  home.write("broken/qtbase_ko.qm", "not a translation file");
  // The folders cover three cases: the file is missing, the file is not a translation, and the
  // folder does not exist. Each must report Missing and install nothing.
  for (const std::string& folder : {home.file("empty"), home.file("broken"), home.file("absent")}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(InstallQtKorean(QString::fromStdString(folder)), QtKorean::Missing);
    EXPECT_EQ(OkText(), QStringLiteral("OK"));
    EXPECT_TRUE(
        QCoreApplication::instance()->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly).isEmpty());
  }
}

TEST_F(QtKoreanTest, AHostThatTranslatesQtItselfKeepsItsTranslation) {
  // The host lives on the stack with no parent, so RemoveTranslations cannot find it. It must be
  // removed below before it is destroyed, or the application would keep a dangling pointer.
  HostTranslation host;
  ASSERT_TRUE(QCoreApplication::installTranslator(&host));
  EXPECT_EQ(InstallQtKorean(), QtKorean::AlreadyTranslated);
  EXPECT_EQ(OkText(), QStringLiteral("OK!"));
  QCoreApplication::removeTranslator(&host);
}

}  // namespace
