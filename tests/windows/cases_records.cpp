// The dialogs of the field records.
#include <QDate>

#include "frmblockdetail.h"
#include "frmcultivar.h"
#include "frmdayedit.h"
#include "frmprobesetup.h"
#include "frmreadingedit.h"
#include "modgen.h"
#include "windowcases.h"

using namespace tilm;

namespace tilmtest {
namespace {

// Builds the block dialog in the given mode; the add case passes 0 and the edit case 1, which also
// picks the first block and runs its click handler as a user's choice would.
QWidget* blockDialog(WindowWorld& w, int mode) {
    auto* d = new frmBlockDetail(&w.main());
    d->formMode = mode;
    d->Form_Load();
    // With no blocks listed there is no index 0, so the edit case opens with nothing chosen.
    if (mode == 1 && d->cmbBlock->count() > 0) {
        d->cmbBlock->setCurrentIndex(0);
        d->cmbBlock_Click();
    }
    return d;
}

// Holding the result in a namespace-scope constant makes these cases register during static
// initialisation, before any test asks for them by name.
const int registered = AddWindowCases({
    {QStringLiteral("BlockDetailAdd"), false, [](WindowWorld& w) { return blockDialog(w, 0); }},
    {QStringLiteral("BlockDetailEdit"), false, [](WindowWorld& w) { return blockDialog(w, 1); }},
    {QStringLiteral("ProbeSetup"), false,
     [](WindowWorld& w) -> QWidget* {
         auto* d = new frmProbeSetup(&w.main());
         d->Form_Load();
         return d;
     }},
    {QStringLiteral("Cultivar"), false,
     [](WindowWorld& w) -> QWidget* {
         auto* d = new frmCultivar(&w.main());
         d->Form_Load();
         return d;
     }},
    {QStringLiteral("DayEdit"), false,
     [](WindowWorld& w) -> QWidget* {
         auto* d = new frmEditPrec(&w.main());
         // The edit is set up for today's date, given as year/month/day text.
         d->SetupforEdit(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
         return d;
     }},
    {QStringLiteral("ReadingEdit"), false,
     [](WindowWorld& w) -> QWidget* {
         auto* d = new frmEditReading(&w.main());
         d->SetupforEdit(w.firstReadingId(), WindowWorld::kProfileA);
         return d;
     }},
});

}  // namespace
}  // namespace tilmtest
