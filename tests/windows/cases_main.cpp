// The child windows of the main window and the dialogs of the core and the
// main window.
#include "childwindow.h"
#include "formregistry.h"
#include "frmabout.h"
#include "frmprogress.h"
#include "frmsplash.h"
#include "languageselect.h"
#include "userdetailsdialog.h"
#include "windowcases.h"

using namespace tilm;

namespace tilmtest {
namespace {

// Opens a child window through its toolbar command and returns it.
std::function<QWidget*(WindowWorld&)> toolbar(const char* command, QString key) {
    // The lambda copies command and key, so each case keeps its own toolbar command and lookup key
    // after toolbar returns.
    return [command, key](WindowWorld& w) -> QWidget* {
        // Clicking the toolbar button opens the child window, and the new window is then looked up
        // by its key.
        w.main().Toolbar1_ButtonClick(QString::fromLatin1(command));
        return FindChildWindow(key);
    };
}

// The Readings and Graphs keys end in the block's id as text: an id of 3 would give the keys "R3"
// and "G3".
const QString kBlock = QString::number(WindowWorld::kBlockId);

// The cases register while the program starts, and registered keeps the call's result. The five
// toolbar cases carry a placement and a size, and the dialog cases are built with the main window
// as their parent.
const int registered = AddWindowCases({
    {QStringLiteral("Blocks"), true, toolbar("block", QStringLiteral("Block")),
     Placement::LeftStrip, QSize(140, 300)},
    {QStringLiteral("Readings"), true, toolbar("readings", QStringLiteral("R") + kBlock),
     Placement::BesideBlocks, QSize(600, 400)},
    {QStringLiteral("Graphs"), true, toolbar("graph", QStringLiteral("G") + kBlock),
     Placement::BesideBlocks, QSize(800, 500)},
    {QStringLiteral("Precipitation"), true, toolbar("prec", QStringLiteral("Percep")),
     Placement::BesideBlocks, QSize(500, 400)},
    {QStringLiteral("Report"), true, toolbar("report", QStringLiteral("Report")),
     Placement::BesideBlocks, QSize(700, 590)},

    {QStringLiteral("About"), false,
     [](WindowWorld& w) -> QWidget* { return new frmAbout(&w.main()); }},
    {QStringLiteral("LanguageSelect"), false,
     [](WindowWorld& w) -> QWidget* {
         auto* d = new LanguageSelect(&w.main());
         // The dialog is prepared before it is returned, so it is shown already set up.
         d->prepare(false);
         return d;
     }},
    {QStringLiteral("UserDetails"), false,
     [](WindowWorld& w) -> QWidget* { return new UserDetailsDialog(&w.main()); }},
    {QStringLiteral("Progress"), false,
     [](WindowWorld& w) -> QWidget* { return new frmProgress(&w.main()); }},
    {QStringLiteral("Splash"), false,
     [](WindowWorld& w) -> QWidget* { return new frmSplash(&w.main()); }},
});

}  // namespace
}  // namespace tilmtest
