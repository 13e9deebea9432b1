#pragma once

// Message boxes for logic code: the user interface installs a presenter that
// shows them; without one (tests, tools) they are recorded and written to
// standard error. Never pass secrets.

#include <QString>

#include <functional>

namespace tilm {

enum class MessageIcon { None, Information, Warning, Critical, Question };

struct UserMessage {
    MessageIcon icon = MessageIcon::None;
    QString title;  // empty: the application title
    QString text;
    // A long list the text points to, shown on demand under the box.
    QString details = {};
};

using MessagePresenter = std::function<void(const UserMessage&)>;
void SetMessagePresenter(MessagePresenter presenter);
// Shows a message (modal in the program).
void ShowUserMessage(MessageIcon icon, const QString& title, const QString& text);
// The same with a list shown on demand (the box's details).
void ShowUserMessage(MessageIcon icon, const QString& title, const QString& text,
                     const QString& details);
// The messages shown since the last call (for tests without a presenter).
QList<UserMessage> TakeShownMessages();

}  // namespace tilm
