#pragma once
// The record through which CQuickList asks its owner what to draw in one cell, and the records of
// the list's other notifications. The list keeps one item-info record and reuses it for every cell:
// before each request it is reset to the defaults below, except the fields marked "kept", which hold
// whatever the owner last put there.
//
// Colours are COLORREF values (0x00BBGGRR); kDefaultColor stands for the matching system colour.
// The text format uses the DrawText flag values the owners know (kDtCenter, ...).
#include <QList>
#include <QPixmap>
#include <QPoint>

#include <cstdint>
#include <string>

namespace ui {

using COLORREF = std::uint32_t;
constexpr COLORREF MakeColorRef(int red, int green, int blue) {
  return static_cast<COLORREF>(red & 0xFF) | static_cast<COLORREF>(green & 0xFF) << 8 |
         static_cast<COLORREF>(blue & 0xFF) << 16;
}
inline constexpr COLORREF kDefaultColor = 0xFF000000;

// Text format flags (DrawText values).
inline constexpr int kDtLeft = 0x0000;
inline constexpr int kDtCenter = 0x0001;
inline constexpr int kDtRight = 0x0002;
inline constexpr int kDtVCenter = 0x0004;
inline constexpr int kDtBottom = 0x0008;
inline constexpr int kDtWordBreak = 0x0010;
inline constexpr int kDtSingleLine = 0x0020;
inline constexpr int kDtEndEllipsis = 0x8000;
// The default format of a cell, from its header item's alignment.
inline constexpr int kFormatLeft = kDtEndEllipsis | kDtSingleLine | kDtVCenter | kDtLeft;      // 0x8024
inline constexpr int kFormatCenter = kDtEndEllipsis | kDtSingleLine | kDtVCenter | kDtCenter;  // 0x8025
inline constexpr int kFormatRight = kDtEndEllipsis | kDtSingleLine | kDtVCenter | kDtRight;    // 0x8026

inline constexpr int kCheckStateChecked = 0x0400;  // check box state bit: checked
inline constexpr int kImageBlend25 = 0x0002;       // image draw style bits: blend with the selection
inline constexpr int kImageBlend50 = 0x0004;

// Message numbers of the list's notifications, for logs and tests; the records travel as signals.
inline constexpr unsigned WM_QL_ITEMINFO = 3003;
inline constexpr unsigned WM_QL_NAVIGATE = 3004;
inline constexpr unsigned WM_QL_CLICK = 3005;
inline constexpr unsigned WM_QL_HEADERMENU = 3006;

using QuickListImageList = QList<QPixmap>;

struct QuickListItemInfo {
  std::u16string text;
  std::u16string firstPart;   // kept; text mode 1: drawn first, in bold
  std::u16string secondPart;  // kept; text mode 1: drawn after the first part
  std::u16string tooltip;     // kept; empty: no tooltip
  bool noSelection = false;   // normal colours even when the row is selected
  bool bold = false;
  bool italic = false;
  int textFormat = kFormatLeft;
  int imageIndex = -1;  // -1: no image
  const QuickListImageList* imageList = nullptr;
  bool imageNoSelection = true;
  bool imageCentered = false;
  int imageDrawStyle = kImageBlend50;
  int checkState = 0;  // kCheckStateChecked: checked
  bool hasCheckBox = false;
  bool checkBoxCentered = false;
  bool checkBoxNoSelection = true;
  COLORREF textColor = kDefaultColor;
  COLORREF backColor = kDefaultColor;
  COLORREF hotTextColor = kDefaultColor;
  COLORREF selectedTextColor = kDefaultColor;
  COLORREF selectedBackFocused = kDefaultColor;
  COLORREF selectedBackUnfocused = kDefaultColor;
  COLORREF navigationTextColor = kDefaultColor;
  COLORREF navigationBackColor = kDefaultColor;
  int item = 0;  // set by the list
  int subItem = 0;
  bool selected = false;  // row selected, shown (focus or selection always shown), column in the selection
  bool hot = false;       // the row is the hot item
  int textMode = 0;       // kept; 0 one text, 1 two parts, any other value no text
  int reserved = 0;

  // Back to the defaults before a request; the kept fields stay.
  void ResetForRequest() {
    QuickListItemInfo fresh;
    fresh.firstPart = std::move(firstPart);
    fresh.secondPart = std::move(secondPart);
    fresh.tooltip = std::move(tooltip);
    fresh.textMode = textMode;
    *this = std::move(fresh);
  }
};

// WM_QL_NAVIGATE: the owner may change the requested column or clear allow.
struct QlNavigate {
  int currentColumn = 0;
  int requestedColumn = 0;
  bool allow = true;
};

// WM_QL_CLICK: a click that hit a cell.
struct QlClick {
  int item = -1;
  int subItem = -1;
  bool onImage = false;
  bool onCheckBox = false;
};

// WM_QL_HEADERMENU: a right click on the header.
struct QlHeaderMenu {
  int column = -1;  // -1: no column under the cursor
  QPoint screenPos;
};

}  // namespace ui
