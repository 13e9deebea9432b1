#pragma once

// The user's local inbox (a Maildir, read only): its unread messages with
// date of receipt, sender's name, subject and first attachment's name.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

namespace tilm {

struct InboxMessage {
    QDateTime received;  // when the message was delivered into the Maildir
    QString from;        // the sender's display name (the address when none)
    QString subject;
    QString attachment;  // the first attachment's file name, empty when none
};

// The inbox folder: the setting Maildir, or ~/Maildir when it is empty.
QString InboxFolder();

// The unread messages of the Maildir at folder (new/ and the messages of
// cur/ without the Seen flag), oldest first. A missing folder has none.
std::vector<InboxMessage> ReadInbox(const QString& folder);

// One message's fields from its text (received is left unset).
InboxMessage ParseMessage(const QByteArray& message);

// Decodes RFC 2047 encoded words ("=?utf-8?B?...?=") of a header value.
QString DecodeHeaderText(const QByteArray& value);

}  // namespace tilm
