/*
 * Sends the records windows' message boxes through the shared hooks: when a hook is set it answers
 * instead of QMessageBox, so tests can reply without a dialog.
 */
#include "recordshooks.h"

namespace tilm {

RecordsHooks& RecordsWindowHooks() {
    // One function-local instance, built on the first call, so every caller reads and sets the
    // same hooks.
    static RecordsHooks hooks;
    return hooks;
}

void RecordsMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                    const QString& text) {
    if (RecordsWindowHooks().message) {
        RecordsWindowHooks().message(parent, icon, title, text);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool RecordsAskYesNo(QWidget* parent, const QString& title, const QString& text) {
    if (RecordsWindowHooks().askYesNo) return RecordsWindowHooks().askYesNo(parent, title, text);
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

}  // namespace tilm
