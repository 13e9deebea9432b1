#pragma once

// The main window's backup and mail commands: Export Backup, the automatic
// backup on closing, Import Backup with the conflict dialog, and Send e-Mail
// Backup. The main window supplies what they need of it through the host.

#include <QString>
#include <QWidget>
#include <functional>

#include "mainmenu.h"  // InteractiveBackupFlag

namespace tilm {

class frmDatabaseConflict;

struct ExchangeHost {
    QWidget* window = nullptr;
    // Closes every child window and the shared connection.
    std::function<void()> closeDatabase;
    // Makes a database the active one (the make-current sequence); on
    // failure the host reopens the previous one.
    std::function<bool(const QString& path)> makeCurrent;
    // Status panel 3 ("Sending Mail") on or off.
    std::function<void(bool)> mailPanel;
    // The dialogs; tests replace them. Empty results mean Cancel.
    std::function<QString(const QString& proposedName)> saveFileName;
    std::function<QString()> openFileName;
    std::function<void(frmDatabaseConflict& dialog)> showConflict;
    std::function<QString()> askMailText;
};

// The host the commands use; unset members fall back to the standard dialogs.
ExchangeHost& CurrentExchangeHost();
void SetExchangeHost(ExchangeHost host);

// The archive the last successful export wrote.
extern QString LastExportPath;

// File > Database > Export Backup (tvb). Returns true when the archive was
// written.
bool mnuExportDatabase_Click();
// The backup made on closing when Auto Backup is marked.
void MakeAutoBackup(bool autoBackupMarked);
// File > Database > Import Backup (tvb).
void mnuImportDatabase_Click();
// File > e-Mail > Send e-Mail Backup and the toolbar's e-Support.
void mnuExportMailBackup_Click();

// Largest database an import unpacks (tests lower it).
void SetImportSizeLimit(qint64 bytes);

}  // namespace tilm
