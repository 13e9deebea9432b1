#pragma once

// The registry of child windows that exist at most once per key ("Block",
// "R<block>", "G<block>", "Percep", "Report", "RivaRFAuto", "RanchSystemAuto").
// Keys compare exactly (case-sensitive). Windows are kept in the order they
// were registered.

#include <QString>

class QMdiArea;
class QMdiSubWindow;

namespace tilm {

class ChildWindow;

// The MDI area new child windows are shown in.
void SetFormRegistryArea(QMdiArea* area);
QMdiArea* FormRegistryArea();

// Empties the registry (start-up and database settings).
void ResetFormRegistry();
// Number of registered windows.
int RegisteredWindowCount();

struct ChildSlot {
    int index;
    bool found;
};
// The slot of the window with that key, or a new slot at the end.
ChildSlot FindOrAddChildSlot(const QString& key);

// Opens window under key: when the key is registered the registered window
// is focused and window is discarded unshown. Otherwise the window is
// registered, loaded, tagged and shown in the MDI area. Returns the window
// registered under key.
ChildWindow* OpenChildWindow(const QString& key, ChildWindow* window);
// Removes the key's entry; nothing when none has it.
void UnregisterChildWindow(const QString& key);
// Closes every registered window, the last registered first.
void UnloadAllChildWindows();
// Closes the window with that key.
void UnloadChildWindow(const QString& key);
ChildWindow* FindChildWindow(const QString& key);
// The key's index, -1 when not registered.
int ChildWindowIndex(const QString& key);
// The key at an index (for tests and the window menu).
QString ChildWindowKey(int index);
// The sub-window that frames a child window, or none.
QMdiSubWindow* SubWindowOf(ChildWindow* window);

}  // namespace tilm
