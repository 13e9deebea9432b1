#include "commportlist.h"

#include "commports.h"
#include "seriallink.h"
#include "usersettings.h"

namespace tilm {

void FillCommPortList(QComboBox* list) {
    list->clear();
    for (const CommPortEntry& entry : ListCommPorts()) {
        list->addItem(CommPortEntryText(entry), entry.port);
        list->setItemData(list->count() - 1, CommPortEntryText(entry), Qt::ToolTipRole);
    }
    list->setCurrentIndex(-1);
    // A port the user chooses keeps its number under its stable name.
    if (!list->property("tilmRemembersChoice").toBool()) {
        list->setProperty("tilmRemembersChoice", true);
        QObject::connect(list, &QComboBox::activated, list, [list](int index) {
            RememberCommPortChoice(list->itemData(index).toInt());
        });
    }
}

int SavedCommPort(const QString& key) {
    return SettingToInt(GetSetting(SettingsRoot::Product, QStringLiteral("Settings"), key));
}

void SaveCommPort(const QString& key, int port) {
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"), key, QString::number(port));
}

void SelectSavedPort(QComboBox* list, const QString& key) {
    const int port = SavedCommPort(key);
    for (int i = 0; i < list->count(); ++i)
        if (list->itemData(i).toInt() == port) list->setCurrentIndex(i);
}

void RemoveCommPortEntry(QComboBox* list, int port) {
    for (int i = 0; i < list->count();) {
        if (list->itemData(i).toInt() == port) {
            // Removing the selected entry leaves nothing selected.
            const bool wasCurrent = list->currentIndex() == i;
            list->removeItem(i);
            if (wasCurrent) list->setCurrentIndex(-1);
        } else
            ++i;
    }
}

void TryCommPort(QComboBox* list, int port) {
    if (!TryOpenCommPort(port)) RemoveCommPortEntry(list, port);
}

void ProbeCommPorts(QComboBox* list) {
    for (int port = kFirstCommPort; port <= kLastCommPort; ++port) TryCommPort(list, port);
}

}  // namespace tilm
