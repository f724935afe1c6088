#pragma once
// The window members of the utilities class. A window is named by its id (QWidget::winId()) and
// found among the application's widgets; they act only on the GUI thread of a QApplication and do
// nothing elsewhere, or for an id that names no widget.
#include <cstdint>

class QWidget;

namespace olvix {

// Fore colour of a locked text or combo box: 0xC00000 as a BGR colour reference (dark blue).
constexpr uint32_t kLockedForeColor = 0xC00000;
constexpr int kTranslucentAlpha = 180;

QWidget* WidgetOfWindow(int32_t windowId);

// Locked text boxes (read-only line and text edits) and combo boxes (dynamic property "locked")
// among the window's controls get the locked fore colour; unlocked ones that have it get black.
void MarkLockedControls(int32_t windowId);
// Opacity 180 of 255.
void MakeTranslucent(int32_t windowId);
// A mask of a rectangle of width x height twips (in pixels of the window's screen) with corners
// rounded by ellipses of `corner` pixels.
void RoundCorners(int32_t windowId, int32_t widthTwips, int32_t heightTwips, int32_t corner);
// Repaints the window's menu bar.
void RedrawMenuBar(int32_t windowId);

}  // namespace olvix
