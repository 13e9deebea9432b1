// Tilmarvex: soil-moisture probe readings, graphs and irrigation reports.
#include <QApplication>
#include <QLockFile>

#include <sys/stat.h>

#include "formregistry.h"
#include "frmprogress.h"
#include "frmsplash.h"
#include "keyringstore.h"
#include "languageselect.h"
#include "mditilmarvex.h"
#include "memorypolicy.h"
#include "messagebox.h"
#include "messages.h"
#include "mlstrings.h"
#include "programfolder.h"
#include "toolbaricons.h"
#include "usersettings.h"
#include "wiring.h"

int main(int argc, char** argv) {
    // Every file and folder the program creates is the user's alone.
    umask(077);
    tilm::KeepFreedMemoryForReuse();
    QApplication app(argc, argv);
    QApplication::setApplicationName(tilm::ProgramTitle());
    QApplication::setApplicationVersion(tilm::VersionText());

    QApplication::setWindowIcon(tilm::ProgramIcon());
    tilm::InstallMessageBoxPresenter();
    tilm::InitStrings();

    // Only one instance may use the program folder: a second start ends
    // before it shows anything or touches a setting. A folder that cannot
    // serve ends the program with a message, in the user's language, saying
    // why and what to do.
    QLockFile lock(tilm::ProgramFolder() + QStringLiteral("/tilmarvex.lock"));
    const tilm::ProgramFolderStart start = tilm::OpenProgramFolder(lock);
    switch (start.outcome) {
        case tilm::ProgramFolderStart::Outcome::Go:
            break;
        case tilm::ProgramFolderStart::Outcome::OtherInstance:
            return 0;
        case tilm::ProgramFolderStart::Outcome::Refused:
            tilm::ShowUserMessage(tilm::MessageIcon::Critical, tilm::ProgramTitle(), start.message);
            return 1;
    }
    tilm::frmProgress::install();
    tilm::KeyringStore keyring;
    tilm::SetSecretStore(&keyring);

    tilm::ResetFormRegistry();
    tilm::LanguageSelect::ShowDialog(true);

    tilm::MDITilmarvex window;
    tilm::WireMainWindow(window);
    tilm::frmSplash splash(&window);
    if (!splash.Form_Load()) return 1;
    splash.show();
    return app.exec();
}
