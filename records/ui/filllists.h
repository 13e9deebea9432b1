#pragma once

// Fills list boxes and combo boxes with the blocks or cultivars of the
// season database: entry text the name, item data the id.

#include <QVariant>
#include <optional>
#include <vector>

#include "sensortables.h"

class QComboBox;
class QListWidget;
class QListWidgetItem;

namespace tilm {

// The role list entries keep their item data under.
constexpr int kItemDataRole = Qt::UserRole;

// The blocks in the reader's order (SortForReader), for the Blocks window.
void FillBlockList(QListWidget* list);
void FillBlockList(QComboBox* list);
void FillCultivarList(QListWidget* list);
void FillCultivarList(QComboBox* list);

// Clears the control and adds the entries in their order.
void FillList(QListWidget* list, const std::vector<ListEntry>& entries);
void FillList(QComboBox* list, const std::vector<ListEntry>& entries);

// The item data of the selected entry, none without a selection.
std::optional<qint64> SelectedItemData(const QListWidget* list);
std::optional<qint64> SelectedItemData(const QComboBox* list);
// Selects the first entry whose item data is id; false when none has it.
bool SelectItemData(QListWidget* list, qint64 id);
bool SelectItemData(QComboBox* list, qint64 id);

}  // namespace tilm
