// libolvix.so's error box inside a billing program, as that program loads it: registered by olvixreg,
// its objects made by ProgID in a process whose QApplication shows the box. The library's texts are
// Korean, and so is the box's button: the library installs Qt's Korean texts into the application
// before its box, unless the program translates Qt's texts itself.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTranslator>

#include <string>

#include "platform/text/Text.h"
#include "tests/support/widgets/OnModal.h"
#include "tests/utilitylib/support/OlvixClient.h"
#include "tests/utilitylib/support/SqliteFiles.h"
#include "tests/utilitylib/support/WidgetsApp.h"

namespace tvxtest {
namespace {

using namespace automation;

// A billing program that translates Qt's texts itself.
struct HostTranslation : QTranslator {
  QString translate(const char* context, const char* source, const char*, int) const override {
    return QByteArray(context) == "QPlatformTheme" && QByteArray(source) == "OK" ? QStringLiteral("Okay")
                                                                                 : QString();
  }
  bool isEmpty() const override { return false; }
};

class OlvixBoxTest : public OlvixClient {
 protected:
  void SetUp() override {
    EnsureWidgetsApp();
    OlvixClient::SetUp();
  }

  // The title and buttons of the box that a copy into a table without one of the fields shows.
  QStringList CopyErrorBox() {
    const std::string source = m_home.file("source.db"), target = m_home.file("target.db");
    Exec(source, "CREATE TABLE IF NOT EXISTS t(a TEXT, b INTEGER);");
    Exec(target, "CREATE TABLE IF NOT EXISTS t(a TEXT);");
    Invoker db = Create(u"Olvix.QorDB");
    auto connect = [&](const std::string& path) {
      Invoker cn = Create(u"Olvix.Connection");
      db.Put(u"DB_Type", {int32_t{0}});
      db.Put(u"MDB_Path", {plat::Utf8ToUtf16(path)});
      EXPECT_EQ(db.Call(u"DB_Connection", {Variant(cn.object)}), kOk);
      return cn;
    };
    const Invoker from = connect(source), to = connect(target);
    QStringList shown;
    uitest::OnModal<QMessageBox>(
        [&](QMessageBox& box) {
          shown << box.windowTitle();
          for (const QAbstractButton* button : box.buttons())
            shown << button->text();
          box.accept();
        },
        [] { ADD_FAILURE() << "the library showed no box"; });
    EXPECT_EQ(db.Call(u"ActionTableToTableRecordIns", {Variant(from.object), Variant(to.object), u"t"}), kOk);
    EXPECT_EQ(db.result, Variant(false));
    return shown;
  }
};

TEST_F(OlvixBoxTest, TheBoxesButtonSpeaksKoreanUnlessTheProgramTranslatesQtItself) {
  {
    HostTranslation host;
    ASSERT_TRUE(QCoreApplication::installTranslator(&host));
    EXPECT_EQ(CopyErrorBox(), (QStringList{QStringLiteral("오류!"), QStringLiteral("Okay")}));
    QCoreApplication::removeTranslator(&host);
  }
  EXPECT_EQ(CopyErrorBox(), (QStringList{QStringLiteral("오류!"), QStringLiteral("확인")}));
}

}  // namespace
}  // namespace tvxtest
