#pragma once

// Window layouts are designed in twips (1440 to the inch); these convert them
// to pixels by the logical DPI of a reference widget's screen (the primary
// screen when there is none).

#include <QWidget>

namespace tilm {

class ChildWindow;

// Twips to pixels, rounded to the nearest pixel.
int Twips(double twips, const QWidget* reference = nullptr, bool vertical = false);
// Pixels to twips, rounded to the nearest twip.
int ToTwips(int pixels, const QWidget* reference = nullptr, bool vertical = false);
// Sets a widget's geometry given in twips.
void PlaceTwips(QWidget* w, int left, int top, int width, int height);

// Width of the strip the blocks window takes along the main window's left edge.
constexpr int kBlocksStripTwips = 2415;
// Places a registered child window beside the blocks window, filling the
// rest of the MDI area, at least minWidthTwips wide.
void PlaceBesideBlocksWindow(ChildWindow* window, int minWidthTwips = 0);

}  // namespace tilm
