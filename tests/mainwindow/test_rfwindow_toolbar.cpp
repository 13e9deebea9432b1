/*
 * Checks that the toolbar's RF download entry opens the RF window, which connects to a simulated
 * station, dumps its twelve events and imports them into the profile's data table. The checks are
 * queued on a zero-delay timer that can only fire while the toolbar call is running an event loop
 * of its own; ran shows it did.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTimer>

#include "dbsettings.h"
#include "frmdownloadrivarf.h"
#include "mainmenu.h"
#include "mditilmarvex.h"
#include "messages.h"
#include "moddb.h"
#include "rfstation.h"
#include "sqlitedb.h"
#include "testenv.h"
#include "wiring.h"

using namespace tilm;

namespace {

// The first visible RF window among the top-level widgets, or null.
frmDownloadRivaRF* openRfWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* rf = qobject_cast<frmDownloadRivaRF*>(w); rf && rf->isVisible()) return rf;
    return nullptr;
}

// The toolbar's RF device opens the window, which connects to the station on
// the saved port, dumps its events and imports them.
TEST(RfToolbar, ConnectDumpAndImportFromTheToolbar) {
    tilmtest::TestEnv env;
    env.installTemplate();
    QJsonArray events;
    // The suffix is i*5 padded to two digits (00 to 55), so the twelve records differ.
    for (int i = 0; i < 12; ++i)
        events.append(tilmtest::RfStation::eventRecord(4001, QStringLiteral("24030110%1")
                                                                  .arg(i * 5, 2, 10, QLatin1Char('0'))));
    tilmtest::RfStation station(QJsonObject{
        {QStringLiteral("groups"), QJsonObject{{QStringLiteral("1"), QJsonArray{4001}}}},
        {QStringLiteral("events"), events}});
    ASSERT_TRUE(station.ok());

    MDITilmarvex w;
    WireMainWindow(w);
    w.show();
    ASSERT_TRUE(w.DatabaseSettings());
    BaseRepeatFlag = 0;
    // Any yes/no question is answered No without a dialog.
    frmDownloadRivaRF::AskYesNo() = [](QWidget*, const QString&, const QString&, const QString&) {
        return false;
    };

    bool ran = false;
    QTimer::singleShot(0, [&] {
        frmDownloadRivaRF* rf = openRfWindow();
        ASSERT_NE(rf, nullptr);
        ran = true;
        // Waits up to 10 s for a connection still in progress before checking its label.
        if (rf->queue().isBusy()) QSignalSpy(&rf->queue(), &CommandQueue::batchFinished).wait(10000);
        EXPECT_EQ(rf->lblRF[9]->text(), QStringLiteral("Connected"));
        // A zero interval sends submissions without the timer's delay.
        rf->download().tmrSubmit->setInterval(0);
        QSignalSpy dumped(&rf->download(), &RfEventDownload::finished);
        rf->cmdRFDump->click();
        EXPECT_TRUE(dumped.wait(20000));
        ASSERT_EQ(rf->lstProfiles->count(), 1);
        rf->lstProfiles->item(0)->setCheckState(Qt::Checked);
        rf->chkAutoAddProfile->setChecked(true);
        rf->cmdRFImport->click();
        rf->close();
    });
    w.Toolbar1_ButtonMenuClick(QStringLiteral("rivarf"));
    EXPECT_TRUE(ran);
    EXPECT_EQ(LastDownloadDevice, QStringLiteral("rivarf"));
    // All twelve dumped events land in profile 4001's table.
    EXPECT_EQ(DbConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM Data_Prof_4001")).toInt(),
              12);
    w.close();
}

}  // namespace
