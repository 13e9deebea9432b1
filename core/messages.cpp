/*
 * Routes user messages to an installed presenter, or to standard error when there is none, and
 * records each one in a list that TakeShownMessages drains.
 */
#include "messages.h"

#include <QList>

#include <cstdio>

#include "usersettings.h"

namespace tilm {

namespace {
MessagePresenter g_presenter;
QList<UserMessage> g_shown;
}  // namespace

void SetMessagePresenter(MessagePresenter presenter) { g_presenter = std::move(presenter); }

void ShowUserMessage(MessageIcon icon, const QString& title, const QString& text) {
    ShowUserMessage(icon, title, text, QString());
}

void ShowUserMessage(MessageIcon icon, const QString& title, const QString& text,
                     const QString& details) {
    // An empty title is replaced before recording, so both the presenter and the record see the
    // application title.
    UserMessage m{icon, title.isEmpty() ? ApplicationTitle() : title, text, details};
    g_shown.append(m);
    if (g_presenter) {
        g_presenter(m);
    } else if (details.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(m.title), qPrintable(m.text));
    } else {
        std::fprintf(stderr, "%s: %s\n%s\n", qPrintable(m.title), qPrintable(m.text),
                     qPrintable(m.details));
    }
}

QList<UserMessage> TakeShownMessages() {
    QList<UserMessage> out;
    // Swapping leaves the record empty, so each message is returned only once.
    out.swap(g_shown);
    return out;
}

}  // namespace tilm
