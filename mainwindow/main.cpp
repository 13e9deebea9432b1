// Tilmarvex: soil-moisture probe readings, graphs and irrigation reports.
#include <QApplication>
#include <QLockFile>

#include "mditilmarvex.h"
#include "modgen.h"
#include "programfolder.h"
#include "mlstrings.h"
#include "usersettings.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(tilm::ProgramTitle());
    QApplication::setApplicationVersion(tilm::VersionText());

    // Only one instance may use the program folder: a second start ends
    // before it shows anything or touches a setting.
    tilm::EnsureProgramFolders();
    QLockFile lock(tilm::ProgramFolder() + QStringLiteral("/tilmarvex.lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) return 0;

    tilm::InitStrings();
    tilm::SetDecimalSymbol(tilm::LocaleDecimalSymbol());

    tilm::MDITilmarvex window;
    if (!window.DatabaseSettings()) return 1;
    window.showMaximized();
    return app.exec();
}
