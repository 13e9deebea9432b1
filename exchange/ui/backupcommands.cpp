/*
 * Carries out the backup commands: each writes or reads a .tvb archive between showing and hiding
 * the shared progress notice, and reports failures to the user instead of letting them escape.
 * Export and the automatic backup both go through writeArchive. Import prepares the archive,
 * closes the database through the host, then either moves the extracted file into place or hands
 * it to the conflict dialog before a database is made current again. Mail backup runs a
 * non-interactive export first and mails LastExportPath, so it relies on that path being set only
 * after a successful write. Every dialog and window action goes through g_host, whose set members
 * replace the standard dialogs.
 */
#include "backupcommands.h"

#include <QFileDialog>
#include <QFileInfo>

#include "backupimport.h"
#include "clock.h"
#include "frmdatabaseconflict.h"
#include "frmmailtext.h"
#include "frmprogressbackup.h"
#include "leftovers.h"
#include "mailsend.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "programfolder.h"
#include "season.h"
#include "setasidenotice.h"
#include "usersettings.h"

namespace tilm {

// Emptied at the start of every export and set only after the archive is written, so after a
// failed export it holds no earlier path.
QString LastExportPath;

namespace {

ExchangeHost g_host;
// Passed to PrepareBackupImport as the largest size an import may unpack; SetImportSizeLimit
// replaces it.
qint64 g_sizeLimit = kDefaultImportSizeLimit;

const QString kFilter = QStringLiteral("Backup File (*.tvb)");

// A set host hook takes precedence; otherwise the standard save dialog opens under the host window
// with the .tvb filter and proposed as the starting name.
QString askSaveName(const QString& proposed) {
    if (g_host.saveFileName) return g_host.saveFileName(proposed);
    return QFileDialog::getSaveFileName(g_host.window, QString(), proposed, kFilter);
}

QString askOpenName() {
    if (g_host.openFileName) return g_host.openFileName();
    return QFileDialog::getOpenFileName(g_host.window, QString(), QString(), kFilter);
}

void showFailure(const QString& what, const QString& why) {
    ShowUserMessage(MessageIcon::Critical, QString(), what + QLatin1Char('\n') + why);
}

// Writes the archive of the active database, or of the file at path when
// no connection is open.
void writeArchive(const QString& destination) {
    // The archive is built in a scratch folder under the program folder; a full disk gets its own
    // error with the disk-full text, and any other failure gets message 1801 with the destination
    // and the folder's error.
    const WorkFolder work(ProgramFolder(), WorkFolderKind::Backup);
    if (!work.isValid()) {
        if (IsDiskFull(work.error())) throw DiskFullError(DiskFullText(ProgramFolder()));
        throw ExchangeError(LoadText(1801).arg(destination, work.errorString()));
    }
    // An open connection is archived through that connection; without one, the file at the active
    // path is archived directly.
    if (IsDatabaseConnectionOpen())
        WriteBackupArchive(DbConnection(), DatabaseFileName(), destination, work.path());
    else
        WriteBackupArchive(ActiveDatabasePath(), destination, work.path());
}

}  // namespace

ExchangeHost& CurrentExchangeHost() {
    return g_host;
}
void SetExchangeHost(ExchangeHost host) {
    g_host = std::move(host);
}
void SetImportSizeLimit(qint64 bytes) {
    g_sizeLimit = bytes;
}

bool mnuExportDatabase_Click() {
    LastExportPath.clear();
    QString destination;
    // Without the interactive flag nothing is asked and the archive goes to the backup folder
    // under the database title, e.g. title Farm gives BackupFolder()/Farm.tvb.
    if (InteractiveBackupFlag) {
        destination = askSaveName(DatabaseTitle());
        if (destination.isEmpty()) return false;
        // Import Backup lists ".tvb" files only.
        if (!destination.endsWith(QLatin1String(".tvb"), Qt::CaseInsensitive))
            destination += QStringLiteral(".tvb");
    } else {
        destination = BackupFolder() + QLatin1Char('/') + DatabaseTitle() + QStringLiteral(".tvb");
    }
    ShowProgressBackup(g_host.window);
    try {
        writeArchive(destination);
    } catch (const ExchangeError& e) {
        HideProgressBackup();
        showFailure(LoadText(1817), e.message());
        return false;
    }
    LastExportPath = destination;
    // Only an interactive export hides the notice here; in non-interactive mode the caller hides
    // it after the call returns.
    if (InteractiveBackupFlag) {
        HideProgressBackup();
        ShowUserMessage(
            MessageIcon::Information, QStringLiteral("Backup successfull!"),
            QStringLiteral("A backup file has been successfully created!\n") + destination);
    }
    return true;
}

void MakeAutoBackup(bool autoBackupMarked) {
    // Nothing is shown or written when the option is off or no database is active.
    if (!autoBackupMarked || ActiveDatabasePath().isEmpty()) return;
    ShowProgressBackup(g_host.window);
    const QDateTime now = Now();
    const QString title = PathTitle(ActiveDatabasePath());
    const QString destination = BackupFolder() + QLatin1Char('/') + AutoBackupFileName(title, now);
    try {
        writeArchive(destination);
    } catch (const ExchangeError& e) {
        HideProgressBackup();
        showFailure(LoadText(1817), e.message());
        return;
    }
    // Pruning runs only after a successful write, so a failed backup never costs an older one;
    // AutoBackupToPrune picks at most one file from the folder listing, going by this title and
    // today's date.
    if (const auto victim = AutoBackupToPrune(ListFolderFiles(BackupFolder()), title, now.date()))
        QFile::remove(BackupFolder() + QLatin1Char('/') + *victim);
    HideProgressBackup();
}

void mnuImportDatabase_Click() {
    const QString archive = askOpenName();
    if (archive.isEmpty()) return;
    ShowProgressBackup(g_host.window);
    PreparedImport prepared;
    try {
        prepared = PrepareBackupImport(archive, ProgramFolder(), g_sizeLimit);
    } catch (const ExchangeError& e) {
        HideProgressBackup();
        showFailure(LoadText(1818), e.message());
        return;
    }
    // From here on no database is open until the target is made current.
    if (g_host.closeDatabase) g_host.closeDatabase();
    const QString target = prepared.target;
    // An existing file of the same name goes to the conflict dialog, which works on the extracted
    // copy itself; the choice it ends with is not read here.
    if (QFileInfo::exists(target)) {
        frmDatabaseConflict dialog(g_host.window);
        dialog.NewDBName = prepared.extracted;
        dialog.OldDBName = target;
        if (g_host.showConflict)
            g_host.showConflict(dialog);
        else
            dialog.exec();
    } else {
        try {
            MoveFileIntoPlace(prepared.extracted, target);
            ShowUserMessage(MessageIcon::Information,
                            QStringLiteral("Import from backup successfull!"),
                            QStringLiteral("The backup file has been successfully imported!"));
        } catch (const ExchangeError& e) {
            showFailure(LoadText(1818), e.message());
        }
        // The set-aside notice is shown whether or not the move succeeded.
        ShowSetAsideNotice(QString());
    }
    // Released only after the move or the dialog has finished with the extracted file.
    prepared.folder.reset();
    // If the target now exists (moved in, or kept by the dialog), it becomes current; otherwise
    // the previously active path is reopened.
    const QString next = QFileInfo::exists(target) ? target : ActiveDatabasePath();
    if (g_host.makeCurrent) g_host.makeCurrent(next);
    HideProgressBackup();
}

void mnuExportMailBackup_Click() {
    const QString to =
        GetSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("Agr"))
            .trimmed();
    const QString cc =
        GetSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("AgrCC"))
            .trimmed();
    if (to.isEmpty()) {
        ShowUserMessage(MessageIcon::Critical, QStringLiteral("Incomplete information"),
                        QStringLiteral("Email cannot be sent as no Agronomist has been defined!"));
        return;
    }
    if (cc.isEmpty()) {
        ShowUserMessage(
            MessageIcon::Critical, QStringLiteral("Incomplete information"),
            QStringLiteral("Email cannot be sent as no AgronomistCC has been defined!"));
        return;
    }
    // Each list must parse to at least one address with nothing refused; the message names the
    // refused part, or the whole list when it held no address at all.
    for (const QString& list : {to, cc}) {
        const MailAddressList addresses = ParseMailAddressList(list);
        if (!addresses.refused.isEmpty() || addresses.addresses.isEmpty()) {
            ShowUserMessage(
                MessageIcon::Critical, QStringLiteral("Incomplete information"),
                LoadText(1815).arg(addresses.refused.isEmpty() ? list : addresses.refused));
            return;
        }
    }
    // Clearing the flag makes the export skip the save dialog and the success message and write to
    // the backup folder; the notice it leaves up is hidden here, before the flag is set back to
    // true.
    InteractiveBackupFlag = false;
    const bool written = mnuExportDatabase_Click();
    HideProgressBackup();
    InteractiveBackupFlag = true;
    if (!written) return;

    MailParameters mail;
    mail.to = to;
    mail.cc = cc;
    mail.attachment1 = LastExportPath;
    // Both slots hold the same archive; the mail program receives each distinct attachment once,
    // so it is attached a single time.
    mail.attachment2 = LastExportPath;
    mail.subject = QStringLiteral("Database Backup");
    if (g_host.askMailText) {
        mail.body = g_host.askMailText();
    } else {
        frmMailText dialog(g_host.window);
        dialog.exec();
        mail.body = dialog.body();
    }
    // An empty body means the text dialog was cancelled; nothing is sent, though the archive stays
    // written.
    if (mail.body.isEmpty()) return;
    // The panel is switched off after the call whether SendMail returned or threw, since its
    // ExchangeError is caught.
    if (g_host.mailPanel) g_host.mailPanel(true);
    try {
        SendMail(mail);
    } catch (const ExchangeError& e) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(), e.message());
    }
    if (g_host.mailPanel) g_host.mailPanel(false);
}

}  // namespace tilm
