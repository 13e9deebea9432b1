#pragma once

// Mailing a backup to the agronomist through the user's own mail program:
// the message is handed to the program of the setting MailProgram
// (xdg-email by default) as an argument list, never through a shell.

#include <QString>
#include <QStringList>
#include <functional>

namespace tilm {

// The six values handed to SendMail.
struct MailParameters {
    QString to, cc, attachment1, attachment2, subject, body;
};

// True for a plain mail address: local part, "@", domain; no blanks,
// quotes, commas, angle brackets or URI characters, and no leading "-".
bool IsPlainMailAddress(const QString& address);

// The message body: text, two line breaks, 64 underscores, the five import
// instructions, two line breaks and "From: " with from. Line breaks are CRLF.
QString ComposeMailBody(const QString& text, const QString& from);

// The argument list of the mail program for a message: "--utf8", the copy
// recipient (only when it differs from to), subject, body, each distinct
// attachment as an absolute path, and the recipient last.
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
// ExchangeError when an address is not plain or the launcher fails.
void SendMail(const MailParameters& mail);

}  // namespace tilm
