#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include <memory>

#include "tests/ui/support/WidgetApp.h"
#include "ui/controls/ModalOwner.h"

namespace {

class ModalOwnerTest : public ::testing::Test, tvxtest::WithWidgetApp {
 protected:
  // A modal window without parent, shown as a result window shows itself (not run here: the test does
  // not enter its loop).
  static std::unique_ptr<QDialog> ShowModal(QWindow* owner = nullptr) {
    auto modal = std::make_unique<QDialog>();
    modal->setWindowModality(Qt::ApplicationModal);
    modal->winId();
    if (owner != nullptr)
      modal->windowHandle()->setTransientParent(owner);
    modal->show();
    modal->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == modal.get(); }));
    return modal;
  }

  // The owner of a parentless box shown now.
  static QWindow* OwnerOfABoxShownNow(QMessageBox& box) {
    box.show();
    return box.windowHandle() != nullptr ? box.windowHandle()->transientParent() : nullptr;
  }

  ui::ModalOwnerRule m_rule;
};

TEST_F(ModalOwnerTest, ABoxIsOwnedByTheTopModalWindowOrTheWindowOfItInUse) {
  // Nothing modal: the box has no owner of the rule's.
  {
    QMessageBox box;
    EXPECT_EQ(OwnerOfABoxShownNow(box), nullptr);
  }
  // A modal window: it owns the box.
  {
    const std::unique_ptr<QDialog> result = ShowModal();
    QMessageBox box;
    EXPECT_EQ(OwnerOfABoxShownNow(box), result->windowHandle());
  }
  // A window of the modal one in use (a pop-up it opened): the pop-up owns the box.
  {
    const std::unique_ptr<QDialog> result = ShowModal();
    QDialog popup(result.get());
    popup.show();
    popup.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &popup; }));
    QMessageBox box;
    EXPECT_EQ(OwnerOfABoxShownNow(box), popup.windowHandle());
  }
}

TEST_F(ModalOwnerTest, AWindowShownAlreadyTakesTheOwnerWhenItComesAgainButNeverItsOwnModalWindow) {
  QDialog menu;
  menu.show();
  ASSERT_EQ(menu.windowHandle()->transientParent(), nullptr);
  // A modal window opens; the window comes to the front again: it is now owned by that window, and
  // still on the screen.
  {
    const std::unique_ptr<QDialog> result = ShowModal();
    ui::TakeModalOwner(&menu);
    EXPECT_EQ(menu.windowHandle()->transientParent(), result->windowHandle());
    EXPECT_TRUE(menu.isVisible());
  }
  // A modal window that the window itself owns (a dialog it opened) does not become its owner.
  QDialog other;
  other.show();
  const std::unique_ptr<QDialog> settings = ShowModal(other.windowHandle());
  ui::TakeModalOwner(&other);
  EXPECT_EQ(other.windowHandle()->transientParent(), nullptr);
}

}  // namespace
