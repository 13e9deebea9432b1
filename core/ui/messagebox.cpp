/*
 * Installs a presenter that turns each UserMessage into a modal QMessageBox with one OK button,
 * parented to the active window. Its icon kind is mapped onto the matching QMessageBox icon.
 */
#include "messagebox.h"

#include <QApplication>
#include <QMessageBox>

#include "messages.h"

namespace tilm {

void InstallMessageBoxPresenter() {
    SetMessagePresenter([](const UserMessage& m) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        switch (m.icon) {
            case MessageIcon::Information:
                icon = QMessageBox::Information;
                break;
            case MessageIcon::Warning:
                icon = QMessageBox::Warning;
                break;
            case MessageIcon::Critical:
                icon = QMessageBox::Critical;
                break;
            case MessageIcon::Question:
                icon = QMessageBox::Question;
                break;
            // MessageIcon::None leaves the box without an icon.
            case MessageIcon::None:
                break;
        }
        // With no active window the box has no parent.
        QMessageBox box(icon, m.title, m.text, QMessageBox::Ok, QApplication::activeWindow());
        // A long list waits behind "Show Details...", so the box fits the screen.
        if (!m.details.isEmpty()) box.setDetailedText(m.details);
        box.exec();
    });
}

}  // namespace tilm
