#include "formregistry.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <vector>

#include "childwindow.h"

namespace tilm {

namespace {
struct Entry {
    QString key;
    QPointer<ChildWindow> window;
};
std::vector<Entry> g_entries;  // registered windows; the spare slot is implicit
QPointer<QMdiArea> g_area;
}  // namespace

void SetFormRegistryArea(QMdiArea* area) { g_area = area; }

QMdiArea* FormRegistryArea() { return g_area; }

void ResetFormRegistry() { g_entries.clear(); }

int RegisteredWindowCount() { return int(g_entries.size()); }

ChildSlot FindOrAddChildSlot(const QString& key) {
    const int i = ChildWindowIndex(key);
    if (i >= 0) return {i, true};
    g_entries.push_back(Entry{QString(), nullptr});
    return {int(g_entries.size()) - 1, false};
}

QMdiSubWindow* SubWindowOf(ChildWindow* window) {
    if (!window) return nullptr;
    return qobject_cast<QMdiSubWindow*>(window->parentWidget());
}

ChildWindow* OpenChildWindow(const QString& key, ChildWindow* window) {
    const ChildSlot slot = FindOrAddChildSlot(key);
    if (slot.found) {
        ChildWindow* existing = g_entries[slot.index].window;
        if (window && window != existing) window->deleteLater();
        if (existing) {
            if (QMdiSubWindow* sub = SubWindowOf(existing); sub && g_area)
                g_area->setActiveSubWindow(sub);
            existing->setFocus();
        }
        return existing;
    }
    // The slot holds the window from now on; its Form_Load may open further
    // registered windows, which take the following slots.
    g_entries[slot.index].window = window;
    window->load();
    // Form_Load may have changed the registry; find our entry again.
    for (Entry& e : g_entries) {
        if (e.window == window) {
            e.key = key;
            break;
        }
    }
    window->setTag(key);
    if (g_area) {
        QMdiSubWindow* sub = g_area->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // The frame keeps the window's minimum size through Cascade and Tile.
        sub->setMinimumSize(sub->minimumSizeHint());
        sub->show();
    } else {
        window->show();
    }
    window->show();
    return window;
}

void UnregisterChildWindow(const QString& key) {
    if (key.isEmpty()) return;
    const int i = ChildWindowIndex(key);
    if (i < 0) return;
    g_entries.erase(g_entries.begin() + i);
}

void UnloadAllChildWindows() {
    const int n = int(g_entries.size());
    for (int k = 0; k < n && !g_entries.empty(); ++k) {
        Entry last = g_entries.back();
        if (last.window) {
            if (QMdiSubWindow* sub = SubWindowOf(last.window))
                sub->close();
            else
                last.window->close();
        }
        // A window that did not remove itself is removed here so the loop ends.
        if (!g_entries.empty() && g_entries.back().window == last.window &&
            g_entries.back().key == last.key)
            g_entries.pop_back();
    }
}

void UnloadChildWindow(const QString& key) {
    const int i = ChildWindowIndex(key);
    if (i < 0) return;
    ChildWindow* w = g_entries[i].window;
    if (!w) {
        g_entries.erase(g_entries.begin() + i);
        return;
    }
    if (QMdiSubWindow* sub = SubWindowOf(w))
        sub->close();
    else
        w->close();
    // Make sure it is gone even when its close was refused.
    UnregisterChildWindow(key);
}

ChildWindow* FindChildWindow(const QString& key) {
    const int i = ChildWindowIndex(key);
    return i < 0 ? nullptr : g_entries[i].window.data();
}

int ChildWindowIndex(const QString& key) {
    for (size_t i = 0; i < g_entries.size(); ++i) {
        const Entry& e = g_entries[i];
        // While a window loads its key is not yet set.
        if (!e.key.isEmpty() && e.key == key) return int(i);
    }
    return -1;
}

QString ChildWindowKey(int index) {
    if (index < 0 || index >= int(g_entries.size())) return QString();
    return g_entries[index].key;
}

}  // namespace tilm
