#include "wiring.h"

#include <QAction>
#include <QLabel>
#include <QTimer>

#include "backupcommands.h"
#include "formregistry.h"
#include "frmdownloadprobec.h"
#include "frmdownloadzyvo.h"
#include "frmdownloadgprs.h"
#include "frmdownloadautostatus.h"
#include "frmdownloadranchsystem.h"
#include "frmdownloadrivarf.h"
#include "frmblocks.h"
#include "frmdownloadriva.h"
#include "frmgraphs.h"
#include "frmsetupgraphs.h"
#include "frmmailimport.h"
#include "frmprec.h"
#include "frmreadings.h"
#include "frmreport.h"
#include "mditilmarvex.h"
#include "moddb.h"
#include "printcommand.h"
#include "recordshooks.h"
#include "recordswindows.h"
#include "schemaupgrade.h"
#include "units.h"

namespace tilm {

// Connects the main window's registration points to the concrete download windows, dialogs,
// child-window factories and backup commands. It also installs the hooks that other modules use to
// call back into the window. Every lambda holds the window by reference, so the window has to
// outlive each opener, factory, exchange host and records hook set here.
void WireMainWindow(MDITilmarvex& window) {
    InstallSchemaUpgrade();
    window.setUnitRoutines(&SetUnitLabels, [](int program, int database, const QString& path) {
        ConvertStoredUnits(program, database, path);
    });
    window.setWindowOpener(QStringLiteral("riva"), [&window] { ShowDownloadRiva(&window); });
    window.setWindowOpener(QStringLiteral("rivarf"), [&window] { ShowDownloadRivaRF(&window); });
    window.setWindowOpener(QStringLiteral("ftp"), [&window] { ShowDownloadGPRS(&window); });
    window.setWindowOpener(QStringLiteral("probec"), [&window] { ShowDownloadProbec(&window); });
    window.setWindowOpener(QStringLiteral("zyvo"), [&window] { ShowDownloadZyvo(&window); });
    // Creates the print command only when the window has none yet, so a second run does not add
    // another. Its constructor registers the "print" opener.
    if (!MainPrintCommand(window)) new PrintCommand(window);
    window.setWindowOpener(QStringLiteral("ranch"),
                           [&window] { ShowDownloadRanchSystem(&window); });
    // Each call of a factory returns a new window built without a parent.
    window.setChildWindowFactory(QStringLiteral("report"), [] { return new frmReport; });
    window.setChildWindowFactory(QStringLiteral("rivarfauto"),
                                 [] { return new frmDownloadRivaRFAuto; });
    window.setChildWindowFactory(QStringLiteral("ranchauto"),
                                 [] { return new frmDownloadRanchSystemAuto; });
    window.setChildWindowFactory(QStringLiteral("readings"), [] { return new frmReadings; });
    window.setChildWindowFactory(QStringLiteral("prec"), [] { return new frmPrec; });
    window.setChildWindowFactory(QStringLiteral("block"), [] { return new frmBlocks; });
    window.setChildWindowFactory(QStringLiteral("graph"), [] { return new frmGraphs; });
    // Graph links from reports take the same path as the records hooks, OpenGraphOfBlock, which
    // brings an existing graph window to the front.
    SetReportGraphOpener([&window](qint64 blockId) { window.OpenGraphOfBlock(blockId); });
    window.setWindowOpener(QStringLiteral("setup"), [&window] { ShowProbeKindsDialog(&window); });
    window.setWindowOpener(QStringLiteral("graphsetup"),
                           [&window] { ShowGraphSetupDialog(&window); });
    window.setWindowOpener(QStringLiteral("cultivar"), [&window] { ShowCultivarDialog(&window); });

    ExchangeHost exchange;
    exchange.window = &window;
    // Child windows are unloaded and the block buttons refreshed before the database connection is
    // closed.
    exchange.closeDatabase = [&window] {
        UnloadAllChildWindows();
        window.updateBlockButtons();
        CloseDatabaseConnection();
    };
    // Passes on OpenOtherDatabase's result, which is true only when path became active; on failure
    // the window reopens the previous database.
    exchange.makeCurrent = [&window](const QString& path) {
        return window.OpenOtherDatabase(path);
    };
    exchange.mailPanel = [&window](bool on) {
        // A null panel is skipped.
        if (QLabel* panel = window.statusPanel(3)) panel->setEnabled(on);
    };
    SetExchangeHost(std::move(exchange));
    window.setWindowOpener(QStringLiteral("export"), [] { mnuExportDatabase_Click(); });
    window.setWindowOpener(QStringLiteral("import"), [] { mnuImportDatabase_Click(); });
    window.setWindowOpener(QStringLiteral("mail"), [] { mnuExportMailBackup_Click(); });
    // The main window runs this only while Auto Backup is marked.
    window.setWindowOpener(QStringLiteral("autobackup"), [] { MakeAutoBackup(true); });
    // Import from mail is connected straight to the menu action instead of through an opener.
    // Without that action nothing is connected.
    if (QAction* importMail = window.action(QStringLiteral("mnuImportMail")))
        QObject::connect(importMail, &QAction::triggered, &window,
                         [&window] { ShowMailImport(&window); });

    RecordsHooks& hooks = RecordsWindowHooks();
    hooks.openReport = [&window] { window.Toolbar1_ButtonClick(QStringLiteral("report")); };
    hooks.openGraph = [&window](qint64 blockId) { window.OpenGraphOfBlock(blockId); };
    hooks.showQuickGraphState = [&window] { window.ShowQuickGraphState(); };
    // Run once the blocks window has left the registry (it calls this while closing).
    hooks.enableBlockCommands = [&window](bool) {
        // The flag is ignored. singleShot(0) defers updateBlockButtons to the event loop, after
        // the close has finished.
        QTimer::singleShot(0, &window, [&window] { window.updateBlockButtons(); });
    };
    hooks.cultivarIcon = [&window] {
        // Gives a null icon when the toolbar has no tbrcultivar action.
        QAction* a = window.action(QStringLiteral("tbrcultivar"));
        return a ? a->icon() : QIcon();
    };
}

}  // namespace tilm
