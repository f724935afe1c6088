// The dialog-unit rule of every window: a font's base units from its letters and height, pixels rounded
// to the nearest, and rectangles placed by their edges so that neighbours meet.
#include "platform/display/DialogUnits.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

using plat::DialogUnits;

// What the rule asks of a font's metrics, with the widths a font would give.
struct FakeMetrics {
  int lettersWidth;
  int lineHeight;
  int horizontalAdvance(QLatin1String text) const {
    EXPECT_EQ(QString(text), QString::fromLatin1(DialogUnits::kBaseLetters));
    return lettersWidth;
  }
  int height() const { return lineHeight; }
};

TEST(DialogUnits, AFontsBaseUnitsAreItsLettersMeanWidthRoundedAndItsHeight) {
  const struct {
    int lettersWidth, height, baseX;
  } cases[] = {
      {312, 13, 6},  // a mean width of 6 pixels
      {338, 14, 7},  // 6.5 rounds up
      {337, 14, 6},  // 6.48 rounds down
      {364, 16, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lettersWidth);
    const DialogUnits du = DialogUnits::Of(FakeMetrics{c.lettersWidth, c.height});
    EXPECT_EQ(du.BaseX(), c.baseX);
    EXPECT_EQ(du.BaseY(), c.height);
  }
}

TEST(DialogUnits, PixelsAreRoundedToTheNearest) {
  const DialogUnits du(6, 13);
  const struct {
    int units, x, y;
  } cases[] = {{0, 0, 0}, {1, 2, 2},       {2, 3, 3},    {3, 5, 5},
               {4, 6, 7}, {312, 468, 507}, {57, 86, 93}, {-1, -2, -2}};
  for (const auto& c : cases) {
    EXPECT_EQ(du.X(c.units), c.x) << c.units;
    EXPECT_EQ(du.Y(c.units), c.y) << c.units;
  }
}

// Rectangles that meet in the layout meet on the screen, wherever their sizes would round differently
// on their own.
TEST(DialogUnits, NeighbouringRectanglesMeetWithoutGapOrOverlap) {
  for (const DialogUnits du : {DialogUnits(6, 13), DialogUnits(7, 15), DialogUnits(5, 11)}) {
    for (int x = 0; x < 40; ++x) {
      const QRect left = du.Rect(x, x, 1, 1);
      const QRect right = du.Rect(x + 1, x + 1, 3, 3);
      EXPECT_EQ(left.right() + 1, right.left()) << du.BaseX() << " " << x;
      EXPECT_EQ(left.bottom() + 1, right.top()) << du.BaseY() << " " << x;
      EXPECT_EQ(du.Rect(x, x, 4, 4), left.united(right)) << x;
    }
  }
}

}  // namespace
