/*
 * Converts twips to pixels and back using a widget's logical DPI, falling back to the primary
 * screen and then to 96. It also places widgets and MDI sub-windows by twip measures.
 */
#include "twips.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "formregistry.h"

namespace tilm {

namespace {
double dpiOf(const QWidget* reference, bool vertical) {
    if (reference) return vertical ? reference->logicalDpiY() : reference->logicalDpiX();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 96.0;
    return vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX();
}
}  // namespace

int Twips(double twips, const QWidget* reference, bool vertical) {
    // 1440 twips make an inch: 45 twips at 96 dpi are 45 × 96 / 1440 = 3 pixels.
    return int(std::lround(twips * dpiOf(reference, vertical) / 1440.0));
}

int ToTwips(int pixels, const QWidget* reference, bool vertical) {
    return int(std::lround(pixels * 1440.0 / dpiOf(reference, vertical)));
}

void PlaceTwips(QWidget* w, int left, int top, int width, int height) {
    // Measures use the parent's DPI, with top and height on the vertical axis.
    const QWidget* ref = w->parentWidget();
    w->setGeometry(Twips(left, ref), Twips(top, ref, true), Twips(width, ref),
                   Twips(height, ref, true));
}

void PlaceBesideBlocksWindow(ChildWindow* window, int minWidthTwips) {
    QMdiSubWindow* sub = SubWindowOf(window);
    QMdiArea* area = FormRegistryArea();
    if (!sub || !area) return;
    const QSize client = area->viewport()->size();
    const int left = Twips(kBlocksStripTwips, area);
    // The frame fills the area's full height to the right of the blocks strip, never narrower than
    // minWidthTwips.
    sub->setGeometry(left, 0, std::max(client.width() - left, Twips(minWidthTwips, area)),
                     client.height());
}

}  // namespace tilm
