#include <gtest/gtest.h>

#include <QTest>

#include "commports.h"
#include "frmprobesetup.h"
#include "moddb.h"
#include "probekinds.h"
#include "recordshooks.h"
#include "socatpair.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;

namespace {

class ProbeSetupDialog : public tilmtest::EnvTest {
  protected:
    void SetUp() override {
        SetActiveDatabasePath(env.makeSeasonFile(QStringLiteral("2024.mdb")));
        OpenDatabaseConnection();
        RecordsWindowHooks().message = [this](QWidget*, QMessageBox::Icon, const QString& title,
                                              const QString&) { titles << title; };
    }
    void TearDown() override {
        RecordsWindowHooks() = RecordsHooks{};
        CloseDatabaseConnection();
    }
    // Checking an item is a change the dialog reacts to, so ticking an eleventh depth triggers its
    // refusal.
    static void tick(QListWidget* list, int cm) {
        for (int r = 0; r < list->count(); ++r)
            if (list->item(r)->data(Qt::UserRole).toInt() == cm)
                list->item(r)->setCheckState(Qt::Checked);
    }
    static void untickAll(QListWidget* list) {
        for (int r = 0; r < list->count(); ++r) list->item(r)->setCheckState(Qt::Unchecked);
    }
    QStringList titles;
};

TEST_F(ProbeSetupDialog, ShowsStoredKindsAndSavesEachTab) {
    // The port is saved before loading, so the list preselects it.
    SaveZyvoPort(2);
    // A machine with the serial ports ttyS0 to ttyS9: Comm 1 to Comm 10.
    SetMachineSerialPortsForTesting([] {
        QList<MachineSerialPort> ports;
        for (int n = 0; n < 10; ++n)
            ports.append({QStringLiteral("/dev/ttyS%1").arg(n), {}, {}, {}});
        return ports;
    });
    frmProbeSetup d;
    d.Form_Load();
    d.show();
    SetMachineSerialPortsForTesting({});
    ASSERT_EQ(d.ZyvoPort->count(), 10);
    // Comm numbers count from one above the ttyS index, so /dev/ttyS9 becomes Comm 10.
    EXPECT_EQ(d.ZyvoPort->itemText(9), QStringLiteral("Comm 10: /dev/ttyS9"));
    EXPECT_EQ(d.ZyvoPort->currentData().toInt(), 2);
    EXPECT_EQ(d.lstZyvo[0]->count(), 10);
    EXPECT_EQ(d.lstRiva[0]->count(), 12);
    // Riva tab boxes map to kind ids four higher: index 4 is kind 8, and index 1 is kind 5.
    EXPECT_EQ(d.txtHardwareDescRiva[4]->text(), ReadProbeKind(DbConnection(), 8)->desc);
    EXPECT_TRUE(d.chkRivaActive[0]->isChecked());

    // 80 cm, then 30 cm: stored ascending.
    untickAll(d.lstRiva[1]);
    tick(d.lstRiva[1], 80);
    tick(d.lstRiva[1], 30);
    d.txtHardwareDescRiva[1]->setText(QStringLiteral("Deep"));
    d.SSTabProbeSetup->setCurrentIndex(1);
    // The kind was active, so the click turns it off and locks its description and depths. They
    // are still saved.
    d.chkRivaActive[1]->click();
    EXPECT_FALSE(d.txtHardwareDescRiva[1]->isEnabled());
    EXPECT_FALSE(d.lstRiva[1]->isEnabled());
    // The port list changes here, but only the other tab's save stores it. Saving that tab stores
    // Comm 1, while an empty selection leaves the saved port at 1, with no message shown.
    d.ZyvoPort->setCurrentIndex(0);
    QTest::mouseClick(d.cmdSaveRiva, Qt::LeftButton);
    const auto kind = ReadProbeKind(DbConnection(), 5);
    EXPECT_EQ(kind->depths, (std::vector<int>{30, 80}));
    EXPECT_EQ(kind->desc, QStringLiteral("Deep"));
    EXPECT_FALSE(kind->active);
    EXPECT_EQ(SavedZyvoPort(), 2);  // the fixed tab leaves the port alone

    QTest::mouseClick(d.cmdSaveZyvo, Qt::LeftButton);
    EXPECT_EQ(SavedZyvoPort(), 1);
    d.ZyvoPort->setCurrentIndex(-1);
    QTest::mouseClick(d.cmdSaveZyvo, Qt::LeftButton);
    EXPECT_EQ(SavedZyvoPort(), 1);
    EXPECT_TRUE(titles.isEmpty());
}

// The mobile logger's list offers the device paths set by hand in the port
// map (a pseudo-terminal, a path that is missing) and shows the saved one.
TEST_F(ProbeSetupDialog, PortsSetByHandAreListedAndTheSavedOneShown) {
    tilmtest::SocatPair pair;
    ASSERT_TRUE(pair.ok());
    const QString missing = env.path(QStringLiteral("no-such-port"));
    // With no machine ports, only the ports set by hand are listed. Comm 5 points at a
    // pseudo-terminal and Comm 9 at a path that does not exist, which its entry says.
    SaveCommPortDevice(5, pair.programEnd());
    SaveCommPortDevice(9, missing);
    SaveZyvoPort(5);
    SetMachineSerialPortsForTesting([] { return QList<MachineSerialPort>(); });
    frmProbeSetup d;
    d.Form_Load();
    d.show();
    SetMachineSerialPortsForTesting({});
    ASSERT_EQ(d.ZyvoPort->count(), 2);
    EXPECT_EQ(d.ZyvoPort->itemText(0), QStringLiteral("Comm 5: ") + pair.programEnd());
    EXPECT_EQ(d.ZyvoPort->itemText(1),
              QStringLiteral("Comm 9: ") + missing +
                  QStringLiteral(" (cannot be opened: it does not exist)"));
    EXPECT_EQ(d.ZyvoPort->currentData().toInt(), 5);
}

TEST_F(ProbeSetupDialog, AnEleventhDepthIsRefusedOnce) {
    frmProbeSetup d;
    d.Form_Load();
    d.show();
    QListWidget* list = d.lstRiva[4];
    untickAll(list);
    // Ten depths from 10 to 100 cm are accepted without a message. Ticking 120 cm as an eleventh
    // is refused once, with a titled message, and the item is unchecked again, so kind 8 saves ten
    // depths.
    for (int cm = 10; cm <= 100; cm += 10) tick(list, cm);
    EXPECT_TRUE(titles.isEmpty());
    tick(list, 120);
    EXPECT_EQ(titles, QStringList{QStringLiteral("Too many sensor depths selected")});
    EXPECT_EQ(list->item(11)->checkState(), Qt::Unchecked);
    QTest::mouseClick(d.cmdSaveRiva, Qt::LeftButton);
    EXPECT_EQ(ReadProbeKind(DbConnection(), 8)->depths.size(), 10u);
}

TEST_F(ProbeSetupDialog, HasAFixedSize) {
    frmProbeSetup d;
    d.Form_Load();
    d.show();
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
}

}  // namespace
