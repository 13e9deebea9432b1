// Every window on a 1366x768 screen, in French (the longest of the four
// languages in most windows) and at the size it opens with: the window fits
// the screen with room for a title bar and a desktop panel, and every button
// and box in it can be reached.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include "mlstrings.h"
#include "windowcases.h"

using namespace tilm;
using namespace tilmtest;

namespace {

// What a desktop takes of the screen around a window: its title bar and
// frame, and a panel along one edge.
constexpr int kTitleBar = 32;
constexpr int kPanel = 40;

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QString rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The controls a user works with that are shown in the window.
QList<QWidget*> controls(QWidget* w) {
    QList<QWidget*> out;
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(w)) continue;
        if (qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) ||
            (qobject_cast<QLineEdit*>(c) && !qobject_cast<QComboBox*>(c->parentWidget())))
            out << c;
    }
    return out;
}

// Every control lies inside the visible part of the window (the part of it
// that the area it is shown in does not cut off).
void expectControlsReachable(QWidget* w, const QRect& visible) {
    for (QWidget* c : controls(w)) {
        // A control inside a scrolled area is reached by scrolling.
        bool scrolled = false;
        for (QWidget* p = c->parentWidget(); p && p != w; p = p->parentWidget())
            if (p->inherits("QAbstractScrollArea") || p->objectName() == "qt_scrollarea_viewport")
                scrolled = true;
        if (scrolled) continue;
        const QRect r(c->mapToGlobal(QPoint(0, 0)), c->size());
        EXPECT_TRUE(visible.contains(r))
            << c->objectName().toStdString() << " (" << c->metaObject()->className() << ") at "
            << rectText(r).toStdString() << " outside " << rectText(visible).toStdString();
    }
}

class SmallScreen : public ::testing::TestWithParam<QString> {};

}  // namespace

TEST(SmallScreen, TheScreenIs1366x768) {
    EXPECT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1366, 768));
}

// The main window: its smallest size leaves room for the desktop, and
// maximised it shows its menus, toolbar and status bar.
TEST(SmallScreen, MainWindowFits) {
    WindowWorld world(kLangFrench);
    QWidget& w = world.main();
    settle();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(w.minimumSizeHint().width(), screen.width());
    EXPECT_LE(w.minimumSizeHint().height() + kTitleBar + kPanel, screen.height());
    expectControlsReachable(&w, QRect(w.mapToGlobal(QPoint(0, 0)), w.size()) & screen);
}

TEST_P(SmallScreen, WindowFitsAndItsButtonsCanBeReached) {
    const WindowCase& c = WindowCaseNamed(GetParam());
    WindowWorld world(kLangFrench);
    QWidget* w = c.open(world);
    ASSERT_NE(w, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (c.child) {
        settle();
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(sub, nullptr);
        QWidget* viewport = world.main().mdiArea()->viewport();
        const QRect area(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        EXPECT_TRUE(area.contains(QRect(sub->mapToGlobal(QPoint(0, 0)), sub->size())))
            << rectText(sub->geometry()).toStdString() << " in " << rectText(area).toStdString();
        expectControlsReachable(w, area);
        return;
    }
    w->show();
    settle();
    const QRect frame = w->frameGeometry();
    EXPECT_LE(frame.width(), screen.width()) << rectText(frame).toStdString();
    EXPECT_LE(frame.height() + kTitleBar + kPanel, screen.height())
        << rectText(frame).toStdString();
    EXPECT_TRUE(screen.contains(frame)) << rectText(frame).toStdString();
    expectControlsReachable(w, QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) & screen);
    delete w;
}

INSTANTIATE_TEST_SUITE_P(Windows, SmallScreen, ::testing::ValuesIn(WindowCaseNames(false)),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return info.param.toStdString();
                         });
