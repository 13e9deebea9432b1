/*
 * Fills list widgets and combo boxes from ListEntry vectors and finds or selects entries by the id
 * kept as item data. The block and cultivar fillers read their lists through the program's
 * database connection. Each fill leaves no entry current, and signals are blocked throughout.
 */
#include "filllists.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

#include "listorder.h"
#include "moddb.h"

namespace tilm {

void FillList(QListWidget* list, const std::vector<ListEntry>& entries) {
    // Blocking signals keeps the clear and the added items from reaching the owning form's
    // selection handlers.
    const QSignalBlocker block(list);
    list->clear();
    for (const ListEntry& e : entries) {
        auto* item = new QListWidgetItem(e.text);
        item->setData(kItemDataRole, e.id);
        list->addItem(item);
    }
    // No entry is current or selected after a fill, so the first item is not picked up on its own.
    list->setCurrentRow(-1);
    list->clearSelection();
}

void FillList(QComboBox* list, const std::vector<ListEntry>& entries) {
    const QSignalBlocker block(list);
    list->clear();
    for (const ListEntry& e : entries) list->addItem(e.text, e.id);
    list->setCurrentIndex(-1);
}

void FillBlockList(QListWidget* list) {
    std::vector<ListEntry> blocks = ReadBlockList(DbConnection());
    // Only the list widget's blocks are put in the reader's order; the combo box keeps the order
    // they were read in.
    SortForReader(blocks);
    FillList(list, blocks);
}
void FillBlockList(QComboBox* list) {
    FillList(list, ReadBlockList(DbConnection()));
}
void FillCultivarList(QListWidget* list) {
    FillList(list, ReadCultivarList(DbConnection()));
}
void FillCultivarList(QComboBox* list) {
    FillList(list, ReadCultivarList(DbConnection()));
}

std::optional<qint64> SelectedItemData(const QListWidget* list) {
    const QList<QListWidgetItem*> sel = list->selectedItems();
    if (sel.isEmpty()) return std::nullopt;
    // With several items selected, the first in selectedItems() is used.
    return sel.first()->data(kItemDataRole).toLongLong();
}

std::optional<qint64> SelectedItemData(const QComboBox* list) {
    if (list->currentIndex() < 0) return std::nullopt;
    return list->currentData().toLongLong();
}

bool SelectItemData(QListWidget* list, qint64 id) {
    for (int i = 0; i < list->count(); ++i) {
        // A linear scan in which the first match wins. It selects the item without clearing any
        // other selection.
        if (list->item(i)->data(kItemDataRole).toLongLong() == id) {
            list->setCurrentRow(i);
            list->item(i)->setSelected(true);
            return true;
        }
    }
    return false;
}

bool SelectItemData(QComboBox* list, qint64 id) {
    // findData looks under Qt::UserRole by default, the same role as kItemDataRole.
    const int i = list->findData(id);
    if (i < 0) return false;
    list->setCurrentIndex(i);
    return true;
}

}  // namespace tilm
