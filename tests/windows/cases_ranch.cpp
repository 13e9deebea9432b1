// The Ranch Systems download window and the two automatic download status
// windows. None of them needs a live peer: the download window talks to a
// fake serial link on a saved port, so it opens connecting (its progress
// frame shown); the status windows start the fake utility, which listens in
// a runtime folder of the test's own.
#include <QDir>

#include "autostatus.h"
#include "commportlist.h"
#include "fakeseriallink.h"
#include "formregistry.h"
#include "frmdownloadautostatus.h"
#include "frmdownloadranchsystem.h"
#include "usersettings.h"
#include "windowcases.h"

using namespace tilm;

namespace tilmtest {
namespace {

// Opens a status window with its setting ticked and the fake utility as its program.
template <typename Window>
std::function<QWidget*(WindowWorld&)> statusWindow(const AutoUtility& utility) {
    return [&utility](WindowWorld&) -> QWidget* {
        const QString runtime = qEnvironmentVariable("TILMARVEX_HOME") + QStringLiteral("/run");
        QDir().mkpath(runtime);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        qputenv("FAKE_UTILITY_TITLE", utility.windowTitle.toLocal8Bit());
        qputenv("FAKE_UTILITY_DELAY", "0");
        SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"), utility.programSetting,
                    QStringLiteral(FAKE_AUTOUTILITY));
        SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), utility.repeatSetting,
                    QStringLiteral("1"));
        return OpenChildWindow(utility.tag, new Window);
    };
}

const int registered = AddWindowCases({
    {QStringLiteral("DownloadRanchSystem"), false,
     [](WindowWorld& w) -> QWidget* {
         SaveCommPort(QStringLiteral("ranchsystemcomm"), 1);
         return new frmDownloadRanchSystem(&w.main(), new FakeSerialLink(&w.main()));
     }},
    {QStringLiteral("DownloadRivaRFAuto"), true,
     statusWindow<frmDownloadRivaRFAuto>(RivaRFAutoUtility()), Placement::Free, QSize(230, 130)},
    {QStringLiteral("DownloadRanchSystemAuto"), true,
     statusWindow<frmDownloadRanchSystemAuto>(RanchSystemAutoUtility()), Placement::Free,
     QSize(230, 130)},
});

}  // namespace
}  // namespace tilmtest
