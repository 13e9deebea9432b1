#include "commportlist.h"

#include "commports.h"
#include "mlstrings.h"
#include "seriallink.h"
#include "usersettings.h"

namespace tilm {

namespace {

// The short reason a port cannot be opened, judged from its device without
// opening it; empty when nothing speaks against it.
QString unusableReason(PortOpenFault fault) {
    switch (fault) {
        case PortOpenFault::Missing:
            return LoadText(2352);
        case PortOpenFault::NotAllowed:
            return LoadText(2353);
        case PortOpenFault::NotSerial:
            return LoadText(2354);
        case PortOpenFault::InUse:
        case PortOpenFault::Other:
            break;
    }
    return QString();
}

}  // namespace

void FillCommPortList(QComboBox* list) {
    list->clear();
    for (const CommPortEntry& entry : ListCommPorts()) {
        QString text = CommPortEntryText(entry);
        QString tip = text;
        // A path from the map that the machine does not list says why it
        // cannot be opened, when it cannot: the whole message is its tip.
        if (entry.mappedOnly) {
            QString systemReason;
            const PortOpenFault fault = FindPortOpenFault(entry.device, false, &systemReason);
            const QString why = unusableReason(fault);
            if (!why.isEmpty()) {
                text = LoadText(2351).arg(text, why);
                tip = PortOpenMessage(entry.port, entry.device, fault, systemReason);
            }
        }
        list->addItem(text, entry.port);
        list->setItemData(list->count() - 1, tip, Qt::ToolTipRole);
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

namespace {

bool tryListedPort(QComboBox* list, int port, const QString& device, QString* why) {
    QString error;
    if (TryOpenCommPort(port, device, &error)) return true;
    RemoveCommPortEntry(list, port);
    if (why) *why = error;
    return false;
}

}  // namespace

bool TryCommPort(QComboBox* list, int port, QString* why) {
    return tryListedPort(list, port, CommPortDevice(port), why);
}

QMap<int, QString> ProbeCommPorts(QComboBox* list) {
    // One listing serves every port: a port opens at the device it is
    // listed under.
    const QList<CommPortEntry> listed = ListCommPorts();
    QMap<int, QString> failed;
    for (int port = kFirstCommPort; port <= kLastCommPort; ++port) {
        // A number the list does not hold has no entry to remove.
        if (list->findData(port) < 0) continue;
        QString why;
        if (!tryListedPort(list, port, CommPortDevice(port, listed), &why))
            failed.insert(port, why);
    }
    return failed;
}

}  // namespace tilm
