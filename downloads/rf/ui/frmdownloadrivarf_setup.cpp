// The logger set-up handlers of the RF window: the group list is edited
// here and written to the station whole by Update Logger.

#include "frmdownloadrivarf.h"
#include "messages.h"
#include "usersettings.h"

namespace tilm {

// Trims the box and parses it as a whole number, accepting only 1 to 99999 and giving -1
// otherwise: " 42 " gives 42, while "0", "100000" or "4a" give -1.
qint64 frmDownloadRivaRF::typedId() const {
    const QString text = txtID->text().trimmed();
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok && id >= 1 && id <= 99999 ? id : -1;
}

// The group is checked before the ID, so only one message is shown. The focus moves to the box at
// fault, and -1 means the caller stops.
qint64 frmDownloadRivaRF::checkedSetupId() {
    if (cmbGroups->currentIndex() < 0) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(),
                        QStringLiteral("Please select a Group!"));
        cmbGroups->setFocus();
        return -1;
    }
    const qint64 id = typedId();
    if (id < 0) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(),
                        QStringLiteral("Please Enter an ID!"));
        txtID->setFocus();
    }
    return id;
}

// Each combo entry gets a top node keyed "#g", where g is taken from the entry's item data. The
// members are added afterwards, so every member needs its group node to exist already. The tree is
// disabled while the group list is empty.
void frmDownloadRivaRF::RebuildGroupTree() {
    Logger->clear();
    Logger->setEnabled(!m_groups.isEmpty());
    for (int i = 0; i < cmbGroups->count(); ++i) {
        const int g = cmbGroups->itemData(i).toInt();
        auto* node = new QTreeWidgetItem(Logger, {QStringLiteral("Group %1").arg(g)});
        node->setData(0, Qt::UserRole, QStringLiteral("#%1").arg(g));
    }
    for (const GroupMember& m : m_groups.members()) AddProfileNode(m.group, m.profileId);
}

// The group node is found by its "#group" key. A member whose group has no node is dropped
// silently. The child key for group 3 and profile 120 is "@_3_120", which logger_NodeClick splits
// on "_".
void frmDownloadRivaRF::AddProfileNode(int group, qint64 profileId) {
    const QString groupKey = QStringLiteral("#%1").arg(group);
    for (int i = 0; i < Logger->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = Logger->topLevelItem(i);
        if (node->data(0, Qt::UserRole).toString() != groupKey) continue;
        auto* child = new QTreeWidgetItem(node, {QStringLiteral("Profile: %1").arg(profileId)});
        child->setData(0, Qt::UserRole, QStringLiteral("@_%1_%2").arg(group).arg(profileId));
        node->setExpanded(true);
        return;
    }
}

void frmDownloadRivaRF::ClearSetupFields() {
    txtID->clear();
    cmbGroups->setCurrentIndex(-1);
}

void frmDownloadRivaRF::logger_NodeClick(QTreeWidgetItem* node) {
    cmdDelete->setEnabled(true);
    txtID->setEnabled(true);
    const QString key = node ? node->data(0, Qt::UserRole).toString() : QString();
    // Only profile nodes carry "@". Splitting "@_3_120" gives group 3, so combo row 2 is chosen,
    // and the text "120" goes into the ID box.
    if (key.contains(QLatin1Char('@'))) {
        const QStringList parts = key.split(QLatin1Char('_'));
        cmbGroups->setCurrentIndex(parts.value(1).toInt() - 1);
        txtID->setText(parts.value(2));
    } else {
        // A group node, or a click on no node, empties both boxes.
        ClearSetupFields();
    }
}

void frmDownloadRivaRF::cmdNew_Click() {
    if (WarnIfPortClosed()) return;
    ClearSetupFields();
    txtID->setEnabled(true);
    cmdDelete->setEnabled(true);
    cmdSave->setEnabled(true);
    txtID->setFocus();
}

void frmDownloadRivaRF::cmdSave_Click() {
    if (WarnIfPortClosed()) return;
    const qint64 id = checkedSetupId();
    if (id < 0) return;
    if (!AskYesNo()(this, QStringLiteral("Save Device Detail"),
                    QStringLiteral("Are you sure you want to save detail to temporary list? (Use "
                                   "Update Logger when finished setting up list)"),
                    {}))
        return;
    txtID->setEnabled(false);
    // Only the local list changes here, moving the ID into the group chosen in the combo. The
    // station keeps its old set-up until Update Logger is used.
    m_groups.MoveToGroup(cmbGroups->currentData().toInt(), id);
    RebuildGroupTree();
}

void frmDownloadRivaRF::cmdDelete_Click() {
    if (WarnIfPortClosed()) return;
    const qint64 id = checkedSetupId();
    if (id < 0) return;
    // The empty-list check comes before the lookup, so an empty list gets its own message.
    if (m_groups.isEmpty()) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(),
                        QStringLiteral("There are no more Profiles to delete!"));
        return;
    }
    if (!m_groups.FindGroupMember(id)) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(),
                        QStringLiteral("Profile ID not found, cannot delete!"));
        txtID->setFocus();
        return;
    }
    if (!AskYesNo()(this, QStringLiteral("Delete Device Detail"),
                    QStringLiteral("Are you sure you want to delete device: ") +
                        QString::number(id) + QStringLiteral(" ?"),
                    {}))
        return;
    m_groups.RemoveGroupMember(id);
    RebuildGroupTree();
    ClearSetupFields();
    cmdDelete->setEnabled(true);
}

// The replied set is cleared before queueing, so the button update sees no replies yet. The window
// then queues one "*Group?" for each group, from 1 to kRfGroupCount, and sends them all as one
// batch.
void frmDownloadRivaRF::requestGroups() {
    m_groupsReplied.clear();
    updateLoggerButton();
    for (int g = 1; g <= kRfGroupCount; ++g)
        m_queue->AddCommand(QStringLiteral("*Group?"), false, QString::number(g));
    sendBatch();
}

void frmDownloadRivaRF::cmdSaveLogger_Click() {
    if (WarnIfPortClosed()) return;
    if (!AskYesNo()(this, QStringLiteral("Upload Group Setup"),
                    QStringLiteral("Are you sure you want to update the logger?"), {}))
        return;
    // Each upload argument becomes one "*GROUP" command. After the batch, the local list is
    // emptied and read back from the station. The tree is rebuilt right after the requests are
    // queued, before any reply arrives.
    for (const QString& argument : m_groups.UploadArguments())
        m_queue->AddCommand(QStringLiteral("*GROUP"), false, argument);
    sendBatch([this] {
        m_groups.clear();
        requestGroups();
        RebuildGroupTree();
    });
}

}  // namespace tilm
