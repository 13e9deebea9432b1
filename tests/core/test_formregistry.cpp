/*
 * Tests a registry that keys MDI child windows by text: one window per key, keys kept in opening
 * order, exact-case lookups and unloading. Each test gets a fresh QMdiArea and an emptied
 * registry, and all windows are unloaded afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "childwindow.h"
#include "formregistry.h"

using namespace tilm;

namespace {
// Tags in the order Form_Unload ran, so tests can check the unload order.
std::vector<QString> g_unloaded;

class Probe : public ChildWindow {
public:
    std::function<void()> onLoad;
    void Form_Load() override {
        loadedWithTag = tag();
        if (onLoad) onLoad();
    }
    void Form_Unload() override { g_unloaded.push_back(tag()); }
    // "unset" tells a window that was never loaded from one loaded with an empty tag.
    QString loadedWithTag = QStringLiteral("unset");
};

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        area = std::make_unique<QMdiArea>();
        SetFormRegistryArea(area.get());
        ResetFormRegistry();
        g_unloaded.clear();
    }
    void TearDown() override {
        UnloadAllChildWindows();
        SetFormRegistryArea(nullptr);
        area.reset();
    }
    std::unique_ptr<QMdiArea> area;
};
}  // namespace

TEST_F(Registry, OpeningARegisteredKeyFocusesTheFirstWindow) {
    auto* first = new Probe;
    EXPECT_EQ(OpenChildWindow("G12", first), first);
    EXPECT_EQ(first->loadedWithTag, QString());  // tag is empty while loading
    QPointer<Probe> second = new Probe;
    // A taken key returns the window already there; the new one is deleted later, which
    // sendPostedEvents below carries out.
    EXPECT_EQ(OpenChildWindow("G12", second), first);
    EXPECT_EQ(RegisteredWindowCount(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

TEST_F(Registry, ClosingOneKeepsTheOrderOfTheOthers) {
    OpenChildWindow("Block", new Probe);
    OpenChildWindow("R3", new Probe);
    OpenChildWindow("G3", new Probe);
    // Closing R3 at index 1 moves G3 from index 2 down to 1, and R3's index becomes -1.
    SubWindowOf(FindChildWindow("R3"))->close();
    EXPECT_EQ(ChildWindowKey(0), QStringLiteral("Block"));
    EXPECT_EQ(ChildWindowKey(1), QStringLiteral("G3"));
    EXPECT_EQ(ChildWindowIndex("G3"), 1);
    EXPECT_EQ(ChildWindowIndex("R3"), -1);
}

TEST_F(Registry, UnloadAllClosesInReverseOrder) {
    OpenChildWindow("Block", new Probe);
    OpenChildWindow("R3", new Probe);
    OpenChildWindow("G3", new Probe);
    UnloadAllChildWindows();
    EXPECT_EQ(g_unloaded, (std::vector<QString>{"G3", "R3", "Block"}));
    EXPECT_EQ(RegisteredWindowCount(), 0);
}

TEST_F(Registry, MissingKeysAndCase) {
    OpenChildWindow("G3", new Probe);
    // Unknown keys are ignored, both when unregistering and when unloading.
    UnregisterChildWindow("Percep");
    UnloadChildWindow("Percep");
    EXPECT_EQ(RegisteredWindowCount(), 1);
    EXPECT_EQ(FindChildWindow("g3"), nullptr);
    EXPECT_EQ(ChildWindowIndex("g3"), -1);
    UnloadChildWindow("G3");
    EXPECT_EQ(RegisteredWindowCount(), 0);
    EXPECT_EQ(g_unloaded, (std::vector<QString>{"G3"}));
}

TEST_F(Registry, AWindowOpenedWhileLoadingTakesTheNextSlot) {
    auto* blocks = new Probe;
    // Block keeps index 0 although Report is opened and registered during Block's Form_Load, so
    // Report takes index 1.
    blocks->onLoad = [] { OpenChildWindow("Report", new Probe); };
    OpenChildWindow("Block", blocks);
    EXPECT_EQ(ChildWindowIndex("Block"), 0);
    EXPECT_EQ(ChildWindowIndex("Report"), 1);
}
