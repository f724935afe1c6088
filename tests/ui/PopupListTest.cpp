// The suggestion pop-ups: hover selection, picks reported to the owner that made the pop-up (posted),
// the message number a data list's owner chose, and filling.
#include <gtest/gtest.h>
#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "tests/ui/support/WidgetApp.h"
#include "ui/popups/AutoCompleteDlg.h"
#include "ui/popups/DataListDlg.h"
#include "ui/popups/PopupMessages.h"

using ui::CAutoCompleteDlg;
using ui::CDataListDlg;
using ui::CPopupListDlg;

namespace {

// The texts each pop-up is filled with; a second fill shows them again in the same order.
const std::vector<std::u16string> kThree = {u"환자 요청", u"환자 상태 확인", u"환자 동의"};

class PopupListTest : public ::testing::Test, tvxtest::WithWidgetApp {
 protected:
  // A pop-up placed and shown by its owner as the reason library does: the list fills the pop-up.
  template <class Popup>
  std::unique_ptr<Popup> Shown(QWidget& owner) {
    auto popup = std::make_unique<Popup>(&owner);
    popup->FillList(kThree);
    // The pop-up and its list get the same rectangle, so the list covers the whole pop-up.
    popup->setGeometry(100, 100, 300, 3 * 13 + 4);
    popup->List()->setGeometry(0, 0, 300, 3 * 13 + 4);
    popup->ShowNoActivate();
    return popup;
  }

  // The centre of a row in the list's viewport coordinates, where the row's mouse events are sent.
  static QPoint RowCentre(CPopupListDlg& popup, int row) {
    return popup.List()->visualItemRect(popup.List()->item(row)).center();
  }

  static void MoveMouse(QWidget* target, const QPoint& local) {
    // A move with no button held is sent straight to the target, so hover handling runs without a
    // real cursor.
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
  }

  QWidget m_owner;
  QWidget m_otherOwner;
};

TEST_F(PopupListTest, IsAHiddenTopmostToolWindowThatNeverTakesTheActivation) {
  CAutoCompleteDlg popup(&m_owner);
  EXPECT_FALSE(popup.isVisible());
  EXPECT_EQ(popup.parentWidget(), &m_owner);
  EXPECT_TRUE(popup.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(popup.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(popup.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(popup.List()->objectName(), QStringLiteral("1098"));
  // -1 means no row is selected.
  EXPECT_EQ(popup.GetCurSel(), -1);
}

TEST_F(PopupListTest, HoverSelectsTheRowUnderTheCursorAndClearsOffTheRowsWithoutAPick) {
  auto popup = Shown<CAutoCompleteDlg>(m_owner);
  QSignalSpy picks(popup.get(), &CAutoCompleteDlg::selectLb);
  QWidget* viewport = popup->List()->viewport();
  for (int row : {1, 2, 0}) {
    MoveMouse(viewport, RowCentre(*popup, row));
    EXPECT_EQ(popup->GetCurSel(), row);
  }
  // Off the list (outside the pop-up's list box): no row.
  MoveMouse(popup.get(), QPoint(-5, -5));
  EXPECT_EQ(popup->GetCurSel(), -1);
  // Processing events would deliver any posted pick, and hover alone must not produce one.
  QApplication::processEvents();
  EXPECT_EQ(picks.count(), 0);
}

TEST_F(PopupListTest, AClickReachesOnlyTheOwnerThatMadeThePopupAndArrivesPosted) {
  auto mine = Shown<CAutoCompleteDlg>(m_owner);
  // A second pop-up with a different owner, whose spy must stay silent.
  auto other = Shown<CAutoCompleteDlg>(m_otherOwner);
  QSignalSpy minePicks(mine.get(), &CAutoCompleteDlg::selectLb);
  QSignalSpy otherPicks(other.get(), &CAutoCompleteDlg::selectLb);
  // A row chosen by hovering is picked by the click on it.
  MoveMouse(mine->List()->viewport(), RowCentre(*mine, 2));
  QTest::mouseClick(mine->List()->viewport(), Qt::LeftButton, {}, RowCentre(*mine, 2));
  // Before events are processed the pick has not arrived.
  EXPECT_EQ(minePicks.count(), 0) << "the pick is posted, not sent";
  QApplication::processEvents();
  ASSERT_EQ(minePicks.count(), 1);
  EXPECT_EQ(minePicks.front().front().toInt(), 2);
  EXPECT_EQ(otherPicks.count(), 0);
}

TEST_F(PopupListTest, AnArrowKeyInTheFocusedListIsAPick) {
  auto popup = Shown<CAutoCompleteDlg>(m_owner);
  QSignalSpy picks(popup.get(), &CAutoCompleteDlg::selectLb);
  popup->SetCurSel(0);
  // Down from row 0 moves to row 1 and picks it, as a click on row 1 would.
  QTest::keyClick(popup->List(), Qt::Key_Down);
  QApplication::processEvents();
  ASSERT_EQ(picks.count(), 1);
  EXPECT_EQ(picks.front().front().toInt(), 1);
}

TEST_F(PopupListTest, ADataListPicksWithTheMessageItsOwnerChose) {
  struct Case {
    int notify;
    unsigned message;
  } cases[] = {{0, ui::WM_SELECT_DATALIST_BD2}, {1, ui::WM_SELECT_DATALIST}, {7, ui::WM_SELECT_DATALIST}};
  for (const Case& c : cases) {
    auto popup = Shown<CDataListDlg>(m_owner);
    popup->m_bNotify = c.notify;
    QSignalSpy picks(popup.get(), &CDataListDlg::selectDataList);
    QTest::mouseClick(popup->List()->viewport(), Qt::LeftButton, {}, RowCentre(*popup, 1));
    QApplication::processEvents();
    ASSERT_EQ(picks.count(), 1) << c.notify;
    // The signal carries the message number first, then the row clicked, here 1.
    EXPECT_EQ(picks.front().at(0).toUInt(), c.message) << c.notify;
    EXPECT_EQ(picks.front().at(1).toInt(), 1) << c.notify;
  }
  // The message numbers are pinned to fixed values.
  EXPECT_EQ(ui::WM_SELECT_DATALIST_BD2, 0xBD2u);
  EXPECT_EQ(ui::WM_SELECT_DATALIST, 0xBD3u);
  EXPECT_EQ(ui::WM_SELECT_LB, 0xBD1u);
}

TEST_F(PopupListTest, FillingTwiceWithoutEmptyingShowsEveryTextTwiceAndResetAndHideEmpties) {
  auto popup = Shown<CAutoCompleteDlg>(m_owner);
  // FillList appends without clearing, so this second fill gives six rows.
  popup->FillList(kThree);
  ASSERT_EQ(popup->GetCount(), 6);
  for (int row = 0; row < 6; ++row)
    EXPECT_EQ(popup->GetText(row), kThree[static_cast<size_t>(row % 3)]);
  // ResetAndHide both empties the list and hides the pop-up.
  popup->ResetAndHide();
  EXPECT_EQ(popup->GetCount(), 0);
  EXPECT_FALSE(popup->isVisible());
}

}  // namespace
