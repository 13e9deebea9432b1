#pragma once

// Openers of the records windows for the main window's menus and toolbar.

#include <QtGlobal>
#include <optional>

class QWidget;

namespace tilm {

// Opens the blocks list under "Block" (or activates it).
void OpenBlocksWindow();
// The block selected in the blocks list; none when the list is closed or
// nothing is selected.
std::optional<qint64> CurrentBlockId();
// The block dialog, modal; formMode 0 adds a block, 1 edits the selected one.
void ShowBlockDetailDialog(QWidget* parent, int formMode);
void ShowProbeKindsDialog(QWidget* parent);
void ShowCultivarDialog(QWidget* parent);

}  // namespace tilm
