// The program's start, or its Import Backup, run on its own by the tests
// that kill it at each of its file calls (see filecalls.h). It raises
// SIGUSR2 where the work begins and again where it ends, and writes each box
// it shows to its standard output as one line: "box", a tab and the text
// with its line ends written as "\n".
//
//   season_child start <yyyy-MM-dd>
//       the start of the program on that day, as far as its season file;
//   season_child restore <yyyy-MM-dd> <season> <archive> overwrite|gone <moved-to>
//       with <season> open, Import Backup of <archive> over the season file
//       of its name, answered with Overwrite; "gone" first moves that file
//       to <moved-to>, as a user may while the conflict dialog is up. The
//       work ends where the restored file is made current.
//   season_child backup <yyyy-MM-dd> <season> <destination>
//       with <season> open, Export Backup to <destination>, the name the
//       farmer gave in the save dialog (a folder of his choice).

#include <signal.h>

#include <QApplication>
#include <QFile>
#include <cstdio>

#include "backupcommands.h"
#include "clock.h"
#include "frmdatabaseconflict.h"
#include "mditilmarvex.h"
#include "messages.h"
#include "moddb.h"
#include "season.h"

using namespace tilm;

namespace {
void mark() {
    ::raise(SIGUSR2);
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::signal(SIGUSR2, SIG_IGN);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) return 2;
    SetNowForTesting(QDateTime(QDate::fromString(args[2], Qt::ISODate), QTime(9, 0)));
    SetMessagePresenter([](const UserMessage& m) {
        std::printf("box\t%s\n", qPrintable(QString(m.text).replace(QLatin1Char('\n'), "\\n")));
        std::fflush(stdout);
    });

    if (args[1] == QLatin1String("start")) {
        mark();
        MDITilmarvex window;
        const bool started = window.DatabaseSettings();
        mark();
        CloseDatabaseConnection();
        return started ? 0 : 1;
    }
    if (args[1] == QLatin1String("backup") && args.size() >= 5) {
        MakeDatabaseCurrent(args[3]);
        ExchangeHost host;
        const QString destination = args[4];
        host.saveFileName = [destination](const QString&) { return destination; };
        SetExchangeHost(host);
        InteractiveBackupFlag = true;
        mark();
        const bool written = mnuExportDatabase_Click();
        mark();
        CloseDatabaseConnection();
        return written ? 0 : 1;
    }
    if (args[1] != QLatin1String("restore") || args.size() < 7) return 2;
    const QString archive = args[4], mode = args[5], movedTo = args[6];
    MakeDatabaseCurrent(args[3]);
    ExchangeHost host;
    host.closeDatabase = [] { CloseDatabaseConnection(); };
    host.makeCurrent = [](const QString& path) {
        mark();
        try {
            MakeDatabaseCurrent(path);
            return true;
        } catch (const DbError&) {
            return false;
        }
    };
    host.openFileName = [archive] { return archive; };
    host.showConflict = [mode, movedTo](frmDatabaseConflict& dialog) {
        if (mode == QLatin1String("gone")) QFile::rename(dialog.OldDBName, movedTo);
        dialog.cmdOverwrite_Click();
    };
    SetExchangeHost(host);
    mark();
    mnuImportDatabase_Click();
    CloseDatabaseConnection();
    return 0;
}
