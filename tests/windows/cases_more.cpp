// The logger, graph set-up and backup windows.
#include "frmdatabaseconflict.h"
#include "frmdownloadgprs.h"
#include "frmdownloadprobec.h"
#include "frmdownloadrivarf.h"
#include "frmdownloadzyvo.h"
#include "frmmailimport.h"
#include "frmmailtext.h"
#include "frmprogressbackup.h"
#include "frmsetupgraphs.h"
#include "localsettings.h"
#include "windowcases.h"

using namespace tilm;

namespace tilmtest {
namespace {

const int registered = AddWindowCases({
    {QStringLiteral("DownloadProbec"), false,
     [](WindowWorld& w) -> QWidget* { return new frmDownloadProbec(&w.main()); }},
    {QStringLiteral("DownloadZyvo"), false,
     [](WindowWorld& w) -> QWidget* { return new frmDownloadZyvo(&w.main()); }},
    {QStringLiteral("DownloadRivaRF"), false,
     [](WindowWorld& w) -> QWidget* { return new frmDownloadRivaRF(&w.main()); }},
    // With a login and a server that refuses at once, the first refresh
    // fails quickly and the window stays open.
    {QStringLiteral("DownloadGPRS"), false,
     [](WindowWorld& w) -> QWidget* {
         UserDetails.GprsUser = QStringLiteral("farm");
         UserDetails.GprsPassword = QStringLiteral("secret");
         qputenv("TILMARVEX_FTP_SERVER", "127.0.0.1:1");
         return new frmDownloadGPRS(&w.main());
     }},
    // Loaded and sized as Settings > Graph Setup shows it.
    {QStringLiteral("SetupGraphs"), false,
     [](WindowWorld& w) -> QWidget* {
         auto* d = new frmSetupGraphs(&w.main());
         d->Form_Load();
         d->adjustSize();
         d->setMinimumSize(d->sizeHint());
         return d;
     }},
    {QStringLiteral("DatabaseConflict"), false,
     [](WindowWorld& w) -> QWidget* { return new frmDatabaseConflict(&w.main()); }},
    {QStringLiteral("MailImport"), false,
     [](WindowWorld& w) -> QWidget* { return new frmMailImport(&w.main()); }},
    {QStringLiteral("MailText"), false,
     [](WindowWorld& w) -> QWidget* { return new frmMailText(&w.main()); }},
    {QStringLiteral("ProgressBackup"), false,
     [](WindowWorld& w) -> QWidget* { return new frmProgressBackup(&w.main()); }},
});

}  // namespace
}  // namespace tilmtest
