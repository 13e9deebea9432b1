#pragma once

// Mailing a backup to the agronomist through the user's own mail program:
// the message is handed to the program of the setting MailProgram
// (xdg-email by default) as an argument list, never through a shell.

#include <QString>
#include <QStringList>
#include <functional>

#include "mailaddress.h"

namespace tilm {

// The six values handed to SendMail. to and cc are address lists as typed
// (one address, or several separated by ";" or ",").
struct MailParameters {
    QString to, cc, attachment1, attachment2, subject, body;
};

// The message body: text, two line breaks, 64 underscores, the five import
// instructions, two line breaks and "From: " with from. Line breaks are CRLF.
QString ComposeMailBody(const QString& text, const QString& from);

// The argument list of the mail program for a message: "--utf8", each copy
// recipient with its own "--cc" (leaving out the recipients of to), subject,
// body, each distinct attachment as an absolute path, and the recipients
// last.
QStringList MailProgramArguments(const MailParameters& mail);

// Starts program with arguments. Returns an empty text on success, else the
// reason of the failure.
using ProgramLauncher =
    std::function<QString(const QString& program, const QStringList& arguments)>;
// Replaces the launcher (tests record the call); null restores the default,
// which starts the program with QProcess and reports a failure to start or a
// non-zero exit status.
void SetProgramLauncher(ProgramLauncher launcher);

// Checks the addresses and hands the message to the mail program. Throws
// ExchangeError when to holds no address, an address is not plain or the
// launcher fails.
void SendMail(const MailParameters& mail);

}  // namespace tilm
