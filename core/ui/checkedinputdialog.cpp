/*
 * Adds a check to QInputDialog's OK button. done() asks the stored check for a refusal, shows it,
 * and keeps the box open. AskCheckedText wraps the whole exchange in one modal call.
 */
#include "checkedinputdialog.h"

#include <QLineEdit>

#include "messages.h"

namespace tilm {

CheckedInputDialog::CheckedInputDialog(QWidget* parent, const QString& title, const QString& prompt,
                                       const QString& proposed, Check check)
    : QInputDialog(parent), m_check(std::move(check)) {
    setObjectName(QStringLiteral("CheckedInputDialog"));
    setInputMode(QInputDialog::TextInput);
    setWindowTitle(title);
    setLabelText(prompt);
    setTextValue(proposed);
}

// Returning without calling the base done() is what keeps the dialog open. The line edit gets
// focus with its text selected, ready to be edited or overtyped.
void CheckedInputDialog::done(int result) {
    if (result == QDialog::Accepted && m_check) {
        const QString refusal = m_check(textValue());
        if (!refusal.isEmpty()) {
            ShowUserMessage(MessageIcon::Warning, windowTitle(), refusal);
            if (auto* box = findChild<QLineEdit*>()) {
                box->setFocus();
                box->selectAll();
            }
            return;
        }
    }
    QInputDialog::done(result);
}

QString AskCheckedText(QWidget* parent, const QString& title, const QString& prompt,
                       const QString& proposed, const CheckedInputDialog::Check& check) {
    CheckedInputDialog dialog(parent, title, prompt, proposed, check);
    if (dialog.exec() != QDialog::Accepted) return QString();
    const QString answer = dialog.textValue();
    // An accepted blank answer may come back as a null text; turning it into "" keeps null for
    // Cancel alone.
    return answer.isNull() ? QStringLiteral("") : answer;
}

}  // namespace tilm
