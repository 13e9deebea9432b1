/*
 * Checks that every child window opens where its WindowCase placement says and keeps at least its
 * usable size after the window-arranging commands. One WindowWorld is built, every child case is
 * opened in it, and each frame's geometry is compared with the MDI viewport and the blocks-strip
 * width. Then three main-window actions, looked up by object name, are triggered in turn, and each
 * window is rechecked. settle pumps events between steps so that deferred layout and resize work
 * is done before sizes are read.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>

#include "formregistry.h"
#include "mlstrings.h"
#include "twips.h"
#include "windowcases.h"

using namespace tilm;
using namespace tilmtest;

namespace {

// Several passes let events posted while handling earlier ones, such as layout requests after a
// show or resize, run before anything is measured.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QString sizeText(const QSize& s) {
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// The window keeps at least the size at which it is usable.
void expectUsable(const WindowCase& c, QWidget* w, const char* when) {
    // This is the inner widget's size, not its frame's. For example, with usable 400x300 a 400x300
    // window passes and a 399x300 one fails.
    EXPECT_GE(w->width(), c.usable.width())
        << qPrintable(c.name) << " " << when << ": " << qPrintable(sizeText(w->size()));
    EXPECT_GE(w->height(), c.usable.height())
        << qPrintable(c.name) << " " << when << ": " << qPrintable(sizeText(w->size()));
}

void expectPlaced(const WindowCase& c, QMdiArea* area, QMdiSubWindow* sub) {
    const QSize client = area->viewport()->size();
    // Twips converts the strip constant to pixels for this area. That width is both the LeftStrip
    // width and the BesideBlocks left edge.
    const int strip = Twips(kBlocksStripTwips, area);
    const QRect g = sub->geometry();
    const QString where = c.name + QStringLiteral(" at ") +
                          QStringLiteral("%1,%2 %3").arg(g.x()).arg(g.y()).arg(sizeText(g.size()));
    switch (c.placement) {
        case Placement::Free:
            // A Free window only has to lie wholly inside the client area, measured from its
            // origin.
            EXPECT_TRUE(QRect(QPoint(0, 0), client).contains(g)) << qPrintable(where);
            break;
        case Placement::LeftStrip:
            EXPECT_EQ(g.topLeft(), QPoint(0, 0)) << qPrintable(where);
            // The 2 px tolerance absorbs rounding in the twip conversion.
            EXPECT_NEAR(g.width(), strip, 2) << qPrintable(where);
            EXPECT_NEAR(g.height(), client.height(), 2) << qPrintable(where);
            break;
        case Placement::BesideBlocks:
            EXPECT_EQ(g.topLeft(), QPoint(strip, 0)) << qPrintable(where);
            // right()+1 is the exclusive right edge. For example, x 200 and width 1400 give
            // right() 1599, so 1600 matches a 1600 px wide viewport.
            EXPECT_NEAR(g.right() + 1, client.width(), 2) << qPrintable(where);
            EXPECT_NEAR(g.height(), client.height(), 2) << qPrintable(where);
            break;
    }
}

}  // namespace

// Every child window opens at its place on the test's screen (1600x1000, and
// 1366x768 in the small-screen tests), and Cascade and both Tile commands
// never make one smaller than its usable size.
TEST(WindowGeometry, ChildWindowsOpenInPlaceAndStayUsableThroughCascadeAndTile) {
    // Every pixel expectation depends on this size, so the test stops at once if the platform
    // screen differs from the configured one.
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(),
              QSize(TILMARVEX_TEST_SCREEN_WIDTH, TILMARVEX_TEST_SCREEN_HEIGHT));
    WindowWorld world(SupportedLanguageIds().front());
    QMdiArea* area = world.main().mdiArea();
    settle();

    // QPointer turns null if its window is deleted, so a command that destroys a window is
    // reported and no dangling pointer is used.
    std::vector<std::pair<const WindowCase*, QPointer<QWidget>>> open;
    for (const WindowCase& c : WindowCases()) {
        if (!c.child) continue;
        QWidget* w = c.open(world);
        settle();
        ASSERT_NE(w, nullptr) << qPrintable(c.name);
        // open returns the inner widget, and its parent is the QMdiSubWindow frame whose geometry
        // carries the placement.
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(sub, nullptr) << qPrintable(c.name) << " is not in the MDI area";
        expectPlaced(c, area, sub);
        expectUsable(c, w, "when opened");
        // The minimum is checked as well as the current size, so the usable size is tied to what
        // the layout enforces and not only to the size at opening.
        EXPECT_GE(w->minimumWidth(), c.usable.width()) << qPrintable(c.name);
        EXPECT_GE(w->minimumHeight(), c.usable.height()) << qPrintable(c.name);
        open.emplace_back(&c, w);
    }

    // The commands run one after another on the same windows, so each one starts from the
    // arrangement left by the one before.
    for (const char* command :
         {"mnuWindowCascade", "mnuWindowTileHoriz", "mnuWindowTileVertical"}) {
        QAction* a = world.main().findChild<QAction*>(QString::fromLatin1(command));
        ASSERT_NE(a, nullptr) << command;
        a->trigger();
        settle();
        for (const auto& [c, w] : open) {
            // ASSERT ends the test here, because the window is gone and cannot be measured.
            ASSERT_FALSE(w.isNull()) << qPrintable(c->name);
            expectUsable(*c, w, command);
        }
    }
}
