#include "wiring.h"

#include "frmdownloadriva.h"
#include "frmprec.h"
#include "frmreadings.h"
#include "frmreport.h"
#include "mditilmarvex.h"
#include "schemaupgrade.h"
#include "units.h"

namespace tilm {

void WireMainWindow(MDITilmarvex& window) {
    InstallSchemaUpgrade();
    window.setUnitRoutines(&SetUnitLabels, [](int program, int database, const QString& path) {
        ConvertStoredUnits(program, database, path);
    });
    window.setWindowOpener(QStringLiteral("riva"), [&window] { ShowDownloadRiva(&window); });
    window.setChildWindowFactory(QStringLiteral("report"), [] { return new frmReport; });
    window.setChildWindowFactory(QStringLiteral("readings"), [] { return new frmReadings; });
    window.setChildWindowFactory(QStringLiteral("prec"), [] { return new frmPrec; });
}

}  // namespace tilm
