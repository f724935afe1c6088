/*
 * Tests CQuickList, a list view whose cells are filled on demand: for each request an
 * owner-supplied provider fills a QuickListItemInfo record, and the same record feeds GetItemInfo,
 * the model's data and painting. The free helpers ResolveQuickListColors and LayoutQuickListCell
 * are checked separately with hand-built records. The fixture builds one shown three-column list.
 * Tests read records and model data, send keys, mouse and header events while watching the list's
 * q* signals, or grab the viewport and scan its pixels with InkIn to check what was painted. A
 * last test checks CResListCtrl's fixed column setup.
 */
#include "ui/controls/QuickList.h"

#include <gtest/gtest.h>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <optional>
#include <vector>

#include "tests/ui/support/WidgetApp.h"
#include "ui/controls/QuickListCell.h"
#include "ui/controls/ResListCtrl.h"

using ui::CQuickList;
using ui::QuickListImageList;
using ui::QuickListItemInfo;

namespace {

class QuickListTest : public ::testing::Test, tvxtest::WithWidgetApp {
 protected:
  // Three 120-pixel columns cover x 0..359 of the 400-pixel list, so a header click at x 380 lands
  // past the last column; each alignment maps to its own text format in the first test.
  QuickListTest() {
    m_list.InsertColumn(0, u"left", Qt::AlignLeft, 120);
    m_list.InsertColumn(1, u"centre", Qt::AlignHCenter, 120);
    m_list.InsertColumn(2, u"right", Qt::AlignRight, 120);
    // With the selection always shown, a selected row reports itself selected even though the list
    // never gets focus in these tests.
    m_list.SetShowSelectionAlways(true);
    m_list.resize(400, 300);
    // The list must be shown so that viewport grabs paint real pixels and visualRect, rowAt and
    // the cell part rects have their real geometry.
    m_list.show();
  }

  // The provider answers from `fill`, which sees each request.
  void Provide(std::function<void(QuickListItemInfo&)> fill) { m_list.SetItemInfoProvider(std::move(fill)); }

  // Inked pixels (differing from `back`) of a viewport area: their leftmost and rightmost x, and a
  // count of red-dominant ones.
  struct Ink {
    int left = -1;
    int right = -1;
    int red = 0;
  };
  // Each call grabs the viewport afresh, so it sees the provider set just before. Both area bounds
  // are inclusive, and pixels are compared exactly with `back`, so antialiased edges count as ink.
  Ink InkIn(const QRect& area, const QColor& back) {
    const QImage image = m_list.viewport()->grab().toImage();
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (pixel == back)
          continue;
        // The first inked pixel replaces the -1; later ones only widen the span. When nothing is
        // inked, left stays -1, which tests read as "nothing drawn".
        ink.left = ink.left < 0 ? x : std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        // Red-dominant means red above 150 with green and blue both below 100; dark red text
        // therefore does not count.
        if (pixel.red() > 150 && pixel.green() < 100 && pixel.blue() < 100)
          ++ink.red;
      }
    }
    return ink;
  }
  // Cells left at kDefaultColor resolve to this Active Base colour, as the first test shows, so it
  // is the backdrop to compare ink against.
  QColor Base() { return m_list.palette().color(QPalette::Active, QPalette::Base); }

  CQuickList m_list;
};

// No provider is set here, so every record stays at its reset values, apart from the item and
// subitem being asked for and a format taken from the column's alignment.
TEST_F(QuickListTest, AnOwnerThatIgnoresTheRequestGetsEmptyCellsWithDefaultsAndNoCheckBoxes) {
  m_list.SetItemCount(2);
  const int formats[] = {ui::kFormatLeft, ui::kFormatCenter, ui::kFormatRight};
  for (int column = 0; column < 3; ++column) {
    const QuickListItemInfo info = m_list.GetItemInfo(1, column);
    EXPECT_EQ(info.item, 1);
    EXPECT_EQ(info.subItem, column);
    EXPECT_TRUE(info.text.empty());
    EXPECT_FALSE(info.hasCheckBox);
    EXPECT_EQ(info.imageIndex, -1);
    EXPECT_EQ(info.textFormat, formats[column]) << column;
    EXPECT_EQ(info.textColor, ui::kDefaultColor);
    EXPECT_EQ(info.backColor, ui::kDefaultColor);
    EXPECT_EQ(info.selectedBackFocused, ui::kDefaultColor);
    EXPECT_TRUE(info.imageNoSelection);
    EXPECT_TRUE(info.checkBoxNoSelection);
    EXPECT_EQ(info.imageDrawStyle, 4);
    // A default-constructed cell state with kDefaultColor text and back resolves to the palette's
    // Text and Base.
    const ui::QuickListCellColors colors = ui::ResolveQuickListColors(info, m_list.palette(), {});
    EXPECT_EQ(colors.text, m_list.palette().color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(colors.back, Base());
  }
  // Only the raw values of the two formats are pinned; the centre format is checked only against
  // column 1 above.
  EXPECT_EQ(ui::kFormatLeft, 0x8024);
  EXPECT_EQ(ui::kFormatRight, 0x8026);
  // The model answers through the same provider: empty display text, and no CheckStateRole data at
  // all when the record has no check box.
  EXPECT_EQ(m_list.model()->data(m_list.model()->index(0, 0), Qt::DisplayRole).toString(), "");
  EXPECT_FALSE(m_list.model()->data(m_list.model()->index(0, 0), Qt::CheckStateRole).isValid());
}

// The first provider sets every field for any cell; the second sets nothing. Whatever the second
// one leaves is what the list carries from one request to the next.
TEST_F(QuickListTest, EachRequestResetsTheRecordButKeepsTheTwoPartsTooltipAndTextMode) {
  m_list.SetItemCount(3);
  Provide([](QuickListItemInfo& info) {
    info.text = u"whole";
    info.firstPart = u"[first]";
    info.secondPart = u"second";
    info.tooltip = u"tip";
    info.textMode = 1;
    info.bold = true;
    info.backColor = ui::MakeColorRef(1, 2, 3);
    info.hasCheckBox = true;
    info.checkState = ui::kCheckStateChecked;
  });
  // This call runs the full provider once. The model reads below go through the same provider for
  // another cell.
  m_list.GetItemInfo(0, 0);
  EXPECT_EQ(m_list.model()->data(m_list.model()->index(2, 1), Qt::DisplayRole).toString(), "whole");
  // kCheckStateChecked on the record becomes Qt::Checked in the model.
  EXPECT_EQ(m_list.model()->data(m_list.model()->index(2, 1), Qt::CheckStateRole).value<Qt::CheckState>(),
            Qt::Checked);
  // After this empty provider, the per-request fields are back at their defaults. firstPart,
  // secondPart, tooltip and textMode still hold the earlier values, so a provider using two-part
  // text must set or clear them itself on every request.
  Provide([](QuickListItemInfo&) {});
  const QuickListItemInfo& info = m_list.GetItemInfo(2, 1);
  EXPECT_TRUE(info.text.empty());
  EXPECT_FALSE(info.bold);
  EXPECT_EQ(info.backColor, ui::kDefaultColor);
  EXPECT_FALSE(info.hasCheckBox);
  EXPECT_EQ(info.checkState, 0);
  EXPECT_EQ(info.firstPart, u"[first]");
  EXPECT_EQ(info.secondPart, u"second");
  EXPECT_EQ(info.tooltip, u"tip");
  EXPECT_EQ(info.textMode, 1);
}

TEST_F(QuickListTest, TheSelectedFlagCoversColumnZeroOrTheFullRowWhileTheSelectionShows) {
  m_list.SetItemCount(3);
  // Row 1 is selected as a whole row; only its column 0 counts without full-row select.
  m_list.selectionModel()->select(m_list.model()->index(1, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  struct Case {
    unsigned style;
    bool showAlways;
    int item;
    int subitem;
    bool selected;
  };
  // Without kExFullRowSelect only subitem 0 of a selected row is flagged. With it every subitem of
  // that row is flagged, row 0 never is, and with the selection not always shown nothing is,
  // because the list has no focus.
  const Case cases[] = {
      {0, true, 1, 0, true},
      {0, true, 1, 2, false},
      {CQuickList::kExFullRowSelect, true, 1, 2, true},
      {CQuickList::kExFullRowSelect, true, 0, 2, false},
      {CQuickList::kExFullRowSelect, false, 1, 2, false},  // no focus here
  };
  for (const Case& c : cases) {
    // Both settings are changed on the same list for each case, so every case states both rather
    // than relying on the previous one.
    m_list.SetExtendedStyle(c.style);
    m_list.SetShowSelectionAlways(c.showAlways);
    EXPECT_EQ(m_list.GetItemInfo(c.item, c.subitem).selected, c.selected)
        << c.style << " " << c.showAlways << " " << c.item << "," << c.subitem;
  }
}

TEST_F(QuickListTest, DefaultColoursResolveToPaletteRoles) {
  QPalette palette;
  const QPalette::ColorRole roles[] = {QPalette::Text,      QPalette::Base,
                                       QPalette::Highlight, QPalette::HighlightedText,
                                       QPalette::Button,    QPalette::Link};
  // Each role gets a distinct colour, (10,0,0) through (60,0,0), so a wrong role shows up as a
  // wrong red value.
  for (int i = 0; i < 6; ++i)
    palette.setColor(QPalette::Active, roles[i], QColor(10 * (i + 1), 0, 0));
  auto role = [&](QPalette::ColorRole r) {
    return palette.color(QPalette::Active, r);
  };
  // A colour ref built from 7, 8, 9 round-trips to the same QColor; the last case expects this as
  // its own background.
  const QColor own = ui::FromColorRef(ui::MakeColorRef(7, 8, 9));
  EXPECT_EQ(own, QColor(7, 8, 9));

  struct Case {
    const char* what;
    std::function<void(QuickListItemInfo&, ui::QuickListCellState&)> set;
    QPalette::ColorRole text;
    std::optional<QPalette::ColorRole> back;  // none: the record's own colour
  };
  // Hot unselected cells take Link text. Selection colours need focus: focused gives
  // HighlightedText on Highlight, unfocused gives Text on Button. noSelection keeps the plain
  // colours. A focused navigation cell or a hot selected row with navigation off gets a Link
  // background, and selectedBackFocused replaces Highlight.
  const Case cases[] = {
      {"unselected", [](auto&, auto&) {}, QPalette::Text, QPalette::Base},
      {"unselected hot", [](auto& i, auto&) { i.hot = true; }, QPalette::Link, QPalette::Base},
      {"selected, focused", [](auto& i, auto& s) { i.selected = s.listFocused = true; },
       QPalette::HighlightedText, QPalette::Highlight},
      {"selected, not focused", [](auto& i, auto&) { i.selected = true; }, QPalette::Text, QPalette::Button},
      {"selected, no selection colours",
       [](auto& i, auto& s) { i.selected = i.noSelection = s.listFocused = true; }, QPalette::Text,
       QPalette::Base},
      {"selected navigation cell, focused",
       [](auto& i, auto& s) { i.selected = s.listFocused = s.navigationCell = true; },
       QPalette::HighlightedText, QPalette::Link},
      {"selected navigation cell, not focused",
       [](auto& i, auto& s) { i.selected = s.navigationCell = true; }, QPalette::Text, QPalette::Button},
      {"selected hot row without navigation",
       [](auto& i, auto& s) {
         i.selected = i.hot = s.listFocused = true;
         s.navigationOn = false;
       },
       QPalette::HighlightedText, QPalette::Link},
      {"selected, own background",
       [](auto& i, auto& s) {
         i.selected = s.listFocused = true;
         i.selectedBackFocused = ui::MakeColorRef(7, 8, 9);
       },
       QPalette::HighlightedText, std::nullopt},
  };
  for (const Case& c : cases) {
    QuickListItemInfo info;
    ui::QuickListCellState state;
    // Every case starts from a default record and state, so only the fields its lambda sets
    // differ.
    c.set(info, state);
    const ui::QuickListCellColors colors = ui::ResolveQuickListColors(info, palette, state);
    EXPECT_EQ(colors.text, role(c.text)) << c.what;
    EXPECT_EQ(colors.back, c.back ? role(*c.back) : own) << c.what;
  }
}

TEST_F(QuickListTest, TheCellLaysOutCheckBoxImageAndTextFromTheLeft) {
  const QuickListImageList images = {QPixmap(16, 16)};
  // The cell is 120 by 20 at (100,40). The check box is a 20x20 square at the left, and the text
  // takes what remains to its right.
  const QRect cell(100, 40, 120, 20);
  struct Case {
    const char* what;
    bool check, checkCentred, image, imageCentred;
    QRect checkBox, m_image, text;
  };
  // Centring uses the cell width: the check box sits at 100 + (120 - 20) / 2 = 150, leaving text
  // 170..219 (50 wide). The 16x16 image is centred vertically at 40 + (20 - 16) / 2 = 42, or
  // horizontally at 100 + (120 - 16) / 2 = 152. The image follows the check box at 120, and the
  // text starts right after the image.
  const Case cases[] = {
      {"text only", false, false, false, false, {}, {}, QRect(100, 40, 120, 20)},
      {"check box", true, false, false, false, QRect(100, 40, 20, 20), {}, QRect(120, 40, 100, 20)},
      {"centred check box", true, true, false, false, QRect(150, 40, 20, 20), {}, QRect(170, 40, 50, 20)},
      {"image", false, false, true, false, {}, QRect(100, 42, 16, 16), QRect(116, 40, 104, 20)},
      {"both", true, false, true, false, QRect(100, 40, 20, 20), QRect(120, 42, 16, 16),
       QRect(136, 40, 84, 20)},
      {"centred image", false, false, true, true, {}, QRect(152, 42, 16, 16), QRect(168, 40, 52, 20)},
  };
  for (const Case& c : cases) {
    QuickListItemInfo info;
    info.hasCheckBox = c.check;
    info.checkBoxCentered = c.checkCentred;
    info.imageList = &images;
    // Index -1 means no image even though an image list is attached.
    info.imageIndex = c.image ? 0 : -1;
    info.imageCentered = c.imageCentred;
    const ui::QuickListCellLayout layout = ui::LayoutQuickListCell(cell, info);
    EXPECT_EQ(layout.checkBox, c.checkBox) << c.what;
    EXPECT_EQ(layout.image, c.m_image) << c.what;
    EXPECT_EQ(layout.text, c.text) << c.what;
  }
  QuickListItemInfo missing;
  missing.imageList = &images;
  // The list holds a single image, so index 1 yields an empty image rect rather than a rect for a
  // missing pixmap.
  missing.imageIndex = 1;
  EXPECT_TRUE(ui::LayoutQuickListCell(cell, missing).image.isEmpty()) << "an index the list does not hold";
}

TEST_F(QuickListTest, AnAmpersandIsDrawnAsItself) {
  m_list.SetItemCount(2);
  Provide([](QuickListItemInfo& info) {
    // Row 0 holds "W&W" and row 1 holds "WW", both in column 0.
    if (info.subItem == 0)
      info.text = info.item == 0 ? u"W&W" : u"WW";
  });
  const Ink withAmpersand = InkIn(m_list.CellPartRect(CQuickList::kPartText, 0, 0), Base());
  const Ink without = InkIn(m_list.CellPartRect(CQuickList::kPartText, 1, 0), Base());
  // Row 1 must have drawn something, or the width comparison below would pass on an empty span.
  ASSERT_GE(without.left, 0);
  // Drawn as a mnemonic, the & would vanish and both spans would match; a span more than 3 pixels
  // wider shows it is drawn as a glyph.
  EXPECT_GT(withAmpersand.right - withAmpersand.left, without.right - without.left + 3);
}

TEST_F(QuickListTest, TheTwoPartTextDrawsItsFirstPartInRedOnWhiteOnly) {
  m_list.SetItemCount(2);
  Provide([](QuickListItemInfo& info) {
    if (info.subItem != 0)
      return;
    info.text = u"[금기] 병용";
    info.firstPart = u"[금기]";
    info.secondPart = u" 병용";
    info.textMode = 1;
    // textMode 1 splits the text into firstPart and secondPart; only the background differs
    // between rows 0 and 1.
    info.backColor = info.item == 0 ? ui::MakeColorRef(255, 255, 255) : ui::MakeColorRef(0, 0, 128);
  });
  // Each scan passes the row's own background so that only glyph pixels count. Red appears on
  // white, and not one red pixel appears on the navy row.
  EXPECT_GT(InkIn(m_list.CellPartRect(CQuickList::kPartText, 0, 0), Qt::white).red, 5);
  EXPECT_EQ(InkIn(m_list.CellPartRect(CQuickList::kPartText, 1, 0), QColor(0, 0, 128)).red, 0);
}

TEST_F(QuickListTest, LeftAndRightMoveTheNavigationColumnUnlessRefused) {
  m_list.SetItemCount(2);
  struct Case {
    const char* what;
    bool navigation;
    int start;
    Qt::Key key;
    std::function<void(ui::QlNavigate&)> owner;
    int expected;
    int requests;
  };
  // Left and Right move the column by one and emit qlNavigate first. The handler can refuse (allow
  // false) or redirect (requestedColumn). At the first or last column, or with navigation off, no
  // request is emitted and the column stays.
  const Case cases[] = {
      {"right", true, 0, Qt::Key_Right, nullptr, 1, 1},
      {"left", true, 2, Qt::Key_Left, nullptr, 1, 1},
      {"right on the last column", true, 2, Qt::Key_Right, nullptr, 2, 0},
      {"left on the first column", true, 0, Qt::Key_Left, nullptr, 0, 0},
      {"refused", true, 0, Qt::Key_Right, [](ui::QlNavigate& r) { r.allow = false; }, 0, 1},
      {"redirected", true, 0, Qt::Key_Right, [](ui::QlNavigate& r) { r.requestedColumn = 2; }, 2, 1},
      {"navigation off", false, 0, Qt::Key_Right, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    // Navigation is switched on while the start column is set, and the ASSERT confirms it took,
    // before the case's on/off setting applies.
    m_list.EnableNavigation(true);
    m_list.SetNavigationColumn(c.start);
    ASSERT_EQ(m_list.GetNavigationColumn(), c.start);
    m_list.EnableNavigation(c.navigation);
    std::vector<std::pair<int, int>> requests;
    // The request comes by non-const reference, so the handler's edits decide the move. Each case
    // disconnects, so the lambda never outlives `requests` and `c`.
    auto connection = QObject::connect(&m_list, &CQuickList::qlNavigate, [&](ui::QlNavigate& request) {
      requests.push_back({request.currentColumn, request.requestedColumn});
      if (c.owner)
        c.owner(request);
    });
    QTest::keyClick(&m_list, c.key);
    QObject::disconnect(connection);
    EXPECT_EQ(m_list.GetNavigationColumn(), c.expected) << c.what;
    ASSERT_EQ(static_cast<int>(requests.size()), c.requests) << c.what;
    if (c.requests) {
      // currentColumn reports the column before the move.
      EXPECT_EQ(requests[0].first, c.start) << c.what;
    }
  }
}

TEST_F(QuickListTest, AClickReportsTheCellAndWhetherItHitTheCheckBoxOrTheImage) {
  const QuickListImageList images = {QPixmap(8, 8)};
  // Column 1 cells show a check box, an 8x8 image from this list and text, so all three parts have
  // rects.
  m_list.SetSmallImageList(&images);
  m_list.SetItemCount(3);
  Provide([](QuickListItemInfo& info) {
    if (info.subItem == 1) {
      info.hasCheckBox = true;
      info.imageIndex = 0;
      info.text = u"text";
    }
  });
  const QRect box = m_list.CellPartRect(CQuickList::kPartCheckBox, 2, 1);
  const QRect image = m_list.CellPartRect(CQuickList::kPartImage, 2, 1);
  const QRect text = m_list.CellPartRect(CQuickList::kPartText, 2, 1);
  ASSERT_FALSE(box.isEmpty());
  ASSERT_FALSE(image.isEmpty());
  EXPECT_EQ(box.left(), m_list.visualRect(m_list.model()->index(2, 1)).left());
  // The check box starts at the cell's left edge, and the image begins on the pixel right after
  // it.
  EXPECT_EQ(image.left(), box.right() + 1);

  QSignalSpy viewClicks(&m_list, &QAbstractItemView::clicked);
  struct Case {
    const char* what;
    QPoint at;
    bool onImage, onCheckBox;
  };
  const Case cases[] = {
      {"check box", box.center(), false, true},
      {"image", image.center(), true, false},
      {"text", text.center(), false, false},
  };
  for (const Case& c : cases) {
    // The column is reset to 0 each time, so the check for 1 below shows that the click itself
    // moved it.
    m_list.SetNavigationColumn(0);
    std::vector<ui::QlClick> clicks;
    auto connection = QObject::connect(&m_list, &CQuickList::qlClick,
                                       [&](const ui::QlClick& click) { clicks.push_back(click); });
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, c.at);
    QObject::disconnect(connection);
    ASSERT_EQ(clicks.size(), 1u) << c.what;
    EXPECT_EQ(clicks[0].item, 2) << c.what;
    EXPECT_EQ(clicks[0].subItem, 1) << c.what;
    EXPECT_EQ(clicks[0].onImage, c.onImage) << c.what;
    EXPECT_EQ(clicks[0].onCheckBox, c.onCheckBox) << c.what;
    EXPECT_EQ(m_list.GetNavigationColumn(), 1) << c.what;
  }
  // Each of the three clicks also emits the view's own clicked signal.
  EXPECT_EQ(viewClicks.count(), 3) << "the plain click still reaches the owner";

  int reports = 0;
  QObject::connect(&m_list, &CQuickList::qlClick, [&](const ui::QlClick&) { ++reports; });
  QSignalSpy doubleClicks(&m_list, &QAbstractItemView::doubleClicked);
  // A double click as the window system delivers it: press, release, press, double click, release.
  const QEvent::Type sequence[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                   QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
                                   QEvent::MouseButtonRelease};
  for (QEvent::Type type : sequence) {
    const QPointF at = box.center();
    // Releases carry no held buttons; presses and the double click carry the left button.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, m_list.viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(m_list.viewport(), &event);
  }
  EXPECT_EQ(reports, 1) << "the second half of a double click is no click";
  EXPECT_EQ(doubleClicks.count(), 1);
}

TEST_F(QuickListTest, TypeAheadSearchesTheSearchColumnWrappingAndIgnoringCase) {
  const std::u16string names[] = {u"Apple", u"banana", u"Cherry", u"apricot", u"Blueberry"};
  m_list.SetItemCount(5);
  // Column 1 texts start with "1:", so a search there must include that prefix; other columns hold
  // the bare names.
  Provide([&](QuickListItemInfo& info) { info.text = (info.subItem == 1 ? u"1:" : u"") + names[info.item]; });
  struct Case {
    int searchColumn;
    const char16_t* prefix;
    int start;
    int found;
  };
  // FindItem returns the first row at or after `start` whose text begins with the prefix, ignoring
  // case, and wraps past the end. "AP" from 4 misses Blueberry and wraps to Apple at 0. A start of
  // 9 with 5 rows starts at 0, and a miss or kSearchOff gives -1.
  const Case cases[] = {
      {CQuickList::kSearchNavigationColumn, u"b", 0, 1},
      {CQuickList::kSearchNavigationColumn, u"B", 2, 4},
      {CQuickList::kSearchNavigationColumn, u"AP", 4, 0},  // wraps
      {CQuickList::kSearchNavigationColumn, u"apr", 1, 3},
      {CQuickList::kSearchNavigationColumn, u"ch", 9, 2},  // a start beyond the end starts at 0
      {CQuickList::kSearchNavigationColumn, u"x", 0, -1},
      {1, u"1:c", 0, 2},
      {1, u"c", 0, -1},
      {CQuickList::kSearchOff, u"a", 0, -1},
  };
  for (const Case& c : cases) {
    m_list.SetSearchColumn(c.searchColumn);
    EXPECT_EQ(m_list.FindItem(c.prefix, c.start), c.found) << c.searchColumn << " " << c.start;
  }
  m_list.SetSearchColumn(CQuickList::kSearchNavigationColumn);
  m_list.setCurrentIndex(m_list.model()->index(0, 0));
  // Typing "ch" from row 0 moves the current row to Cherry at row 2.
  QTest::keyClicks(&m_list, "ch");
  EXPECT_EQ(m_list.currentIndex().row(), 2) << "typing selects through the same search";
}

TEST_F(QuickListTest, TooltipsAreCutTo80Characters) {
  m_list.SetItemCount(1);
  // Column 0 gets 100 characters and column 1 exactly 80; lengths are counted in UTF-16 code
  // units.
  Provide(
      [](QuickListItemInfo& info) { info.tooltip = std::u16string(info.subItem == 0 ? 100 : 80, u'가'); });
  EXPECT_EQ(m_list.ToolTipText(0, 0), std::u16string(80, u'가'));
  EXPECT_EQ(m_list.ToolTipText(0, 1).size(), 80u);
  // An empty tooltip stays empty rather than becoming a placeholder.
  Provide([](QuickListItemInfo& info) { info.tooltip.clear(); });
  EXPECT_TRUE(m_list.ToolTipText(0, 0).empty());
}

TEST_F(QuickListTest, TheEmptyListTextShowsOnlyWhileTheListIsEmpty) {
  // The scan skips the top 10 pixels of the viewport.
  const QRect below = m_list.viewport()->rect().adjusted(0, 10, 0, 0);
  // A grab taken before any empty text is set, to show that setting it changes the picture.
  const QImage plainEmpty = m_list.viewport()->grab().toImage();
  m_list.SetEmptyListText(u"조회된 내역이 없습니다.");
  const Ink text = InkIn(below, Base());
  EXPECT_GE(text.left, 0) << "the text shows";
  EXPECT_NE(m_list.viewport()->grab().toImage(), plainEmpty);

  // Once rows exist, clearing the empty text must leave the picture unchanged, so the text was not
  // being drawn over the rows.
  m_list.SetItemCount(2);
  const QImage withText = m_list.viewport()->grab().toImage();
  m_list.SetEmptyListText(u"");
  EXPECT_EQ(m_list.viewport()->grab().toImage(), withText) << "with items nothing extra";
}

TEST_F(QuickListTest, AHeaderRightClickReportsTheColumnUnderTheCursor) {
  std::vector<ui::QlHeaderMenu> menus;
  QObject::connect(&m_list, &CQuickList::qlHeaderMenu,
                   [&](const ui::QlHeaderMenu& m) { menus.push_back(m); });
  QWidget* header = m_list.horizontalHeader()->viewport();
  // x 130 lies in column 1 (120..239); x 380 lies past the last column, which ends at 359, and
  // reports -1.
  for (const QPoint& at : {QPoint(130, 5), QPoint(380, 5)}) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->mapToGlobal(at));
    QCoreApplication::sendEvent(header, &event);
  }
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0].column, 1);
  EXPECT_EQ(menus[0].screenPos, header->mapToGlobal(QPoint(130, 5)));
  EXPECT_EQ(menus[1].column, -1);
}

TEST_F(QuickListTest, RedrawRegionsAreClippedToTheVisibleRows) {
  // The arguments are part, first row, last row and column; on an empty list any range yields
  // nothing.
  EXPECT_TRUE(m_list.CellPartRegion(CQuickList::kPartCell, 0, 3, 0).isEmpty()) << "empty list";
  m_list.SetItemCount(1000);
  const int firstVisible = 0;
  // The list is not scrolled, so row 0 is the first visible row and the row under the bottom pixel
  // is the last.
  const int lastVisible = m_list.rowAt(m_list.viewport()->height() - 1);
  ASSERT_GT(lastVisible, 2);
  // Rows 0..999 are asked for, but only the visible ones contribute, so the region spans exactly
  // from the first to the last visible cell of column 1.
  const QRect all = m_list.CellPartRegion(CQuickList::kPartCell, 0, 999, 1);
  EXPECT_EQ(all, m_list.visualRect(m_list.model()->index(firstVisible, 1))
                     .united(m_list.visualRect(m_list.model()->index(lastVisible, 1))));
  EXPECT_TRUE(m_list.CellPartRegion(CQuickList::kPartCell, 500, 999, 1).isEmpty());
  EXPECT_EQ(m_list.CellPartRegion(CQuickList::kPartCell, 1, 1, 2),
            m_list.visualRect(m_list.model()->index(1, 2)));
  // The check-box part has no area when no record has a check box.
  EXPECT_TRUE(m_list.CellPartRegion(CQuickList::kPartCheckBox, 1, 2, 2).isEmpty()) << "no check boxes";
}

TEST_F(QuickListTest, EnterStaysWithTheList) {
  m_list.SetItemCount(1);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(&m_list, &enter);
  // An accepted key event is not passed on to the list's parent.
  EXPECT_TRUE(enter.isAccepted());
}

TEST(ResListCtrl, InitColumnsSetsTheEightLeftAlignedColumnsAndStyles) {
  // A plain TEST has no fixture, so the widget application is set up here.
  tvxtest::EnsureWidgetApp();
  ui::CResListCtrl list;
  list.InitColumns();
  list.SetItemCount(5);
  // Shrinking the count from 5 to 2 still leaves row 0 readable below.
  list.SetItemCount(2);
  struct Column {
    const char* heading;
    int width;
  };
  // Column 0 is 0 wide and column 1 is 20; the remaining widths follow the headings in order.
  const Column expected[] = {{" ", 0},          {" ", 20},         {"구분", 60},         {"DUR점검내용", 210},
                             {"입력약품", 158}, {"복용약품", 158}, {"예외사유코드", 88}, {"예외사유명", 88}};
  ASSERT_EQ(list.GetColumnCount(), 8);
  for (int column = 0; column < 8; ++column) {
    EXPECT_EQ(list.model()->headerData(column, Qt::Horizontal).toString(),
              QString::fromUtf8(expected[column].heading));
    EXPECT_EQ(list.columnWidth(column), expected[column].width) << column;
    EXPECT_EQ(list.GetItemInfo(0, column).textFormat, ui::kFormatLeft) << column;
  }
  EXPECT_EQ(list.GetExtendedStyle(),
            CQuickList::kExFullRowSelect | CQuickList::kExCheckBoxes | CQuickList::kExGridLines);
  EXPECT_TRUE(list.showGrid());
}

}  // namespace
