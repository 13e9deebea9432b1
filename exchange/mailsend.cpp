/*
 * Sends a mail by running the external program named in the MailProgram setting with xdg-email
 * style arguments, and builds the standard body of a mailed backup. SendMail first checks the To
 * and Cc lists and throws ExchangeError before anything is started. It then passes the arguments
 * from MailProgramArguments to the launcher set by SetProgramLauncher, or to runProgram when none
 * is set. A non-empty text returned by either is turned into an ExchangeError.
 */
#include "mailsend.h"

#include <QFileInfo>
#include <QProcess>

#include "exchangeerror.h"
#include "mlstrings.h"
#include "usersettings.h"

namespace tilm {

namespace {

// Empty unless SetProgramLauncher sets it; while empty, SendMail starts a real process.
ProgramLauncher g_launcher;

// Waits up to 10 seconds for the start and 30 for the end. The process is on the heap so that,
// when it is still running, it outlives this call and deletes itself once it finishes. Merged
// channels put the program's error output into the failure text.
QString runProgram(const QString& program, const QStringList& arguments) {
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start();
    if (!process->waitForStarted(10000)) {
        const QString why = process->errorString();
        delete process;
        return why;
    }
    // xdg-email returns once the mail program has the message; a mail
    // program that keeps running is left to run.
    if (!process->waitForFinished(30000)) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return QString();
    }
    QString failure;
    // A crash or a non-zero exit code counts as failure; the text carries the exit code and the
    // program's output.
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        failure = LoadText(1814)
                      .arg(process->exitCode())
                      .arg(QString::fromLocal8Bit(process->readAll()).trimmed());
    delete process;
    return failure;
}

}  // namespace

QString ComposeMailBody(const QString& text, const QString& from) {
    const QString crlf = QStringLiteral("\r\n");
    // Lines end in CRLF; the user's text is followed by a blank line, a rule of 64 underscores,
    // fixed import steps and the sender's "From:" line.
    QString body = text + crlf + crlf + QString(64, QLatin1Char('_')) + crlf;
    for (const char* line :
         {"In order to import the attached backup, follow these easy steps.",
          "1) Save the attachment to any folder on your computer. (E.g. My Documents)",
          "2) Keep the same filename since this will indicate the default season you're working "
          "in.",
          "3) Open Tilmarvex and go to File > Database > Import Backup.",
          "4) Browse to the file that you've saved and open it."})
        body += QLatin1String(line) + crlf;
    body += crlf + crlf + QStringLiteral("From: ") + from;
    return body;
}

// A Cc that is already in To, or repeats an earlier Cc, is dropped: To [a] with Cc [a, b, b] gives
// one "--cc b". Attachments are made absolute, so the mail program does not resolve them against
// its own working folder. The second attachment is skipped only when its string equals the first.
// The recipients come last, as plain arguments.
QStringList MailProgramArguments(const MailParameters& mail) {
    const QStringList to = ParseMailAddressList(mail.to).addresses;
    QStringList args{QStringLiteral("--utf8")};
    QStringList copies;
    for (const QString& cc : ParseMailAddressList(mail.cc).addresses)
        if (!to.contains(cc) && !copies.contains(cc)) copies << cc;
    for (const QString& cc : copies) args << QStringLiteral("--cc") << cc;
    args << QStringLiteral("--subject") << mail.subject << QStringLiteral("--body") << mail.body;
    if (!mail.attachment1.isEmpty())
        args << QStringLiteral("--attach") << QFileInfo(mail.attachment1).absoluteFilePath();
    if (!mail.attachment2.isEmpty() && mail.attachment2 != mail.attachment1)
        args << QStringLiteral("--attach") << QFileInfo(mail.attachment2).absoluteFilePath();
    args << to;
    return args;
}

void SetProgramLauncher(ProgramLauncher launcher) {
    g_launcher = std::move(launcher);
}

// Any refused To or Cc address is reported before anything runs, and an empty To is reported with
// the text as given. An empty Cc is allowed.
void SendMail(const MailParameters& mail) {
    const MailAddressList to = ParseMailAddressList(mail.to);
    if (!to.refused.isEmpty()) throw ExchangeError(LoadText(1815).arg(to.refused));
    if (to.addresses.isEmpty()) throw ExchangeError(LoadText(1815).arg(mail.to));
    const MailAddressList cc = ParseMailAddressList(mail.cc);
    if (!cc.refused.isEmpty()) throw ExchangeError(LoadText(1815).arg(cc.refused));
    const QString program = GetSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                                       QStringLiteral("MailProgram"));
    const QStringList args = MailProgramArguments(mail);
    const QString failure = g_launcher ? g_launcher(program, args) : runProgram(program, args);
    if (!failure.isEmpty()) throw ExchangeError(LoadText(1816).arg(program, failure));
}

}  // namespace tilm
