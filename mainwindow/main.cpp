// Tilmarvex: soil-moisture probe readings, graphs and irrigation reports.
#include <QApplication>
#include <QLockFile>

#include "formregistry.h"
#include "frmprogress.h"
#include "frmsplash.h"
#include "keyringstore.h"
#include "languageselect.h"
#include "mditilmarvex.h"
#include "messagebox.h"
#include "mlstrings.h"
#include "programfolder.h"
#include "toolbaricons.h"
#include "usersettings.h"
#include "wiring.h"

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

    QApplication::setWindowIcon(tilm::ProgramIcon());
    tilm::InstallMessageBoxPresenter();
    tilm::frmProgress::install();
    tilm::KeyringStore keyring;
    tilm::SetSecretStore(&keyring);

    tilm::InitStrings();
    tilm::ResetFormRegistry();
    tilm::LanguageSelect::ShowDialog(true);

    tilm::MDITilmarvex window;
    tilm::WireMainWindow(window);
    tilm::frmSplash splash(&window);
    if (!splash.Form_Load()) return 1;
    splash.show();
    return app.exec();
}
