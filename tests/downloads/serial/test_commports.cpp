/*
 * Tests how comm port numbers 1 to 10 are handed to the machine's serial ports and kept in the
 * settings map, and how the combo box built from that map behaves. The fixture installs a hook
 * that returns the member machine, so a test changes the plugged-in ports by assigning it before
 * each listing. The map is saved in the settings file between listings, so a sequence of listings
 * acts like restarts of the program. TILMARVEX_COMMn variables override single numbers. The list
 * tests fill a QComboBox, select saved choices and remove entries by port number.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>

#include "commportlist.h"
#include "commports.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;

namespace {

// Two adapters of the same model, told apart only by their by-id links, and one adapter of another
// model.
const QString kFtdiA =
    QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
const QString kFtdiB =
    QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B77341QX-if00-port0");
const QString kAcm = QStringLiteral("/dev/serial/by-id/usb-Arduino_Uno_8573531-if00");

// A built-in port with no description, serial number or link; the cases show it numbered by its
// ttyS index plus one.
MachineSerialPort ttyS(int n) {
    return {QStringLiteral("/dev/ttyS%1").arg(n), QString(), QString(), QString()};
}
// An adapter on /dev/ttyUSBn. byId and serial may each be empty, so the cases can check how a port
// is recognised without them.
MachineSerialPort usb(int n, const QString& byId, const QString& serial = QString()) {
    return {QStringLiteral("/dev/ttyUSB%1").arg(n), QStringLiteral("FT232R USB UART"), serial,
            byId};
}
MachineSerialPort acm(int n, const QString& byId) {
    return {QStringLiteral("/dev/ttyACM%1").arg(n), QStringLiteral("Arduino Uno"), QString(), byId};
}

// Each test starts with an empty map and lists the machine's ports itself.
class CommPorts : public tilmtest::EnvTest {
  protected:
    // The hook reads machine at each call, so later assignments to machine take effect at the next
    // listing.
    void SetUp() override {
        SetMachineSerialPortsForTesting([this] { return machine; });
    }
    // Removing the hook and the overrides keeps one test's ports and environment from reaching the
    // next.
    void TearDown() override {
        SetMachineSerialPortsForTesting({});
        clearOverrides();
    }
    // Clears TILMARVEX_COMM1 to TILMARVEX_COMM10, the full range of numbers the tests use.
    static void clearOverrides() {
        for (int p = 1; p <= 10; ++p)
            qunsetenv(QStringLiteral("TILMARVEX_COMM%1").arg(p).toLatin1());
    }
    // "N=device" for every listed port, by number.
    static QStringList listed() {
        QStringList out;
        // Entries keep the order ListCommPorts returns, so the expected lists also check that
        // order.
        for (const CommPortEntry& e : ListCommPorts())
            out << QStringLiteral("%1=%2").arg(e.port).arg(e.device);
        return out;
    }
    QList<MachineSerialPort> machine;
};

// Every boot of a case is a start of the program with the ports then
// plugged in; the map lives on in the settings file between boots.
TEST_F(CommPorts, NumbersStayWithTheirPorts) {
    // One start of the program: the ports plugged in at that time and the listing expected, in the
    // form listed() produces.
    struct Boot {
        QList<MachineSerialPort> ports;
        QStringList expected;
    };
    // savedBefore is written to the map before the first boot. overrides set TILMARVEX_COMMn for
    // the whole case.
    struct Case {
        const char* name;
        QList<Boot> boots;
        QList<std::pair<int, QString>> savedBefore = {};
        QList<std::pair<int, const char*>> overrides = {};
    };
    // Worked numbers: ttyS0 and ttyS2 get 1 and 3. In the later ttyS case, ttyS1 takes 2, and
    // ttyS0 finds its own 1 held by the adapter, so it takes 3, the lowest free number. With 1 to
    // 10 all saved, the unknown kFtdiB gets 1. The absent kAcm stays listed at 2 by its link, and
    // the serial: entries do not appear at all.
    const QList<Case> cases = {
        {"ttyS ports keep their own numbers",
         {{{ttyS(0), ttyS(2)}, {"1=/dev/ttyS0", "3=/dev/ttyS2"}}}},
        {"an adapter takes the lowest free number and keeps it after a restart",
         {{{ttyS(0), usb(0, kFtdiA)}, {"1=/dev/ttyS0", "2=/dev/ttyUSB0"}},
          {{ttyS(0), usb(0, kFtdiA)}, {"1=/dev/ttyS0", "2=/dev/ttyUSB0"}}}},
        {"replugged on another ttyUSB number, it keeps its number",
         {{{usb(0, kFtdiA)}, {"1=/dev/ttyUSB0"}}, {{usb(3, kFtdiA)}, {"1=/dev/ttyUSB3"}}}},
        {"two adapters: each keeps its number whichever is plugged in, a third gets a new one",
         {{{usb(0, kFtdiA), usb(1, kFtdiB)}, {"1=/dev/ttyUSB0", "2=/dev/ttyUSB1"}},
          {{usb(0, kFtdiB)}, {"1=" + kFtdiA, "2=/dev/ttyUSB0"}},
          {{acm(0, kAcm)}, {"1=" + kFtdiA, "2=" + kFtdiB, "3=/dev/ttyACM0"}},
          {{usb(0, kFtdiB), usb(1, kFtdiA), acm(0, kAcm)},
           {"1=/dev/ttyUSB1", "2=/dev/ttyUSB0", "3=/dev/ttyACM0"}}}},
        {"without a by-id link the serial number keeps the number",
         {{{usb(0, QString(), QStringLiteral("A50285BI"))}, {"1=/dev/ttyUSB0"}},
          {{usb(1, QString(), QStringLiteral("A50285BI"))}, {"1=/dev/ttyUSB1"}}}},
        {"two adapters alike are told apart by their devices",
         {{{usb(0, QString(), QStringLiteral("0001")), usb(1, QString(), QStringLiteral("0001"))},
           {"1=/dev/ttyUSB0", "2=/dev/ttyUSB1"}}}},
        {"a ttyS port that comes later takes a free number when its own is held",
         {{{ttyS(1), usb(0, kFtdiA)}, {"1=/dev/ttyUSB0", "2=/dev/ttyS1"}},
          {{ttyS(0), ttyS(1), usb(0, kFtdiA)},
           {"1=/dev/ttyUSB0", "2=/dev/ttyS1", "3=/dev/ttyS0"}}}},
        {"a device path written by hand is honoured",
         {{{usb(0, kFtdiA)}, {"6=/dev/ttyUSB0"}}},
         {{6, QStringLiteral("/dev/ttyUSB0")}}},
        {"a device path the machine does not list is offered under its number",
         {{{ttyS(0)}, {"1=/dev/ttyS0", "6=/dev/ttyUSB7", "7=/tmp/pty-ranch"}}},
         {{6, QStringLiteral("/dev/ttyUSB7")},
          {7, QStringLiteral("/tmp/pty-ranch")},
          {8, QStringLiteral("serial:A50285BI")}}},
        {"with every number held by absent adapters a new one takes the lowest",
         {{{usb(0, kFtdiB)}, {"1=/dev/ttyUSB0", "2=" + kAcm}}},
         {{1, kFtdiA},
          {2, kAcm},
          {3, QStringLiteral("serial:1")},
          {4, QStringLiteral("serial:2")},
          {5, QStringLiteral("serial:3")},
          {6, QStringLiteral("serial:4")},
          {7, QStringLiteral("serial:5")},
          {8, QStringLiteral("serial:6")},
          {9, QStringLiteral("serial:7")},
          {10, QStringLiteral("serial:8")}}},
        {"the test override takes its number before the machine's ports",
         {{{ttyS(0), usb(0, kFtdiA)}, {"1=/tmp/pty-a", "2=/dev/ttyS0", "3=/dev/ttyUSB0"}}},
         {},
         {{1, "/tmp/pty-a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new environment for each case gives it its own settings file, which the boots inside
        // that case share.
        tilmtest::TestEnv fresh;  // an empty map
        // These are written before any listing, so the first boot already finds these numbers
        // taken.
        for (const auto& [port, key] : c.savedBefore) SaveCommPortDevice(port, key);
        for (const auto& [port, path] : c.overrides)
            qputenv(QStringLiteral("TILMARVEX_COMM%1").arg(port).toLatin1(), path);
        int n = 0;
        for (const Boot& boot : c.boots) {
            // The trace gives the boot's position in the case, starting at 1.
            SCOPED_TRACE(++n);
            // The fixture's hook returns this list at the next listing.
            machine = boot.ports;
            EXPECT_EQ(listed(), boot.expected);
            for (const QString& e : boot.expected) {
                // For "6=/dev/ttyUSB0" the first section is 6 and section(..., 1) is /dev/ttyUSB0.
                // Each listed number must resolve to that same device through CommPortDevice.
                const int port = e.section(QLatin1Char('='), 0, 0).toInt();
                EXPECT_EQ(CommPortDevice(port), e.section(QLatin1Char('='), 1));
            }
        }
        // Overrides belong to one case, so they are cleared before the next case sets its own.
        clearOverrides();
    }
}

TEST_F(CommPorts, DevicesOfNumbersWithoutAPort) {
    machine = {usb(0, kFtdiA)};
    ASSERT_EQ(listed(), QStringList{QStringLiteral("1=/dev/ttyUSB0")});
    // After unplugging, number 1 stays with the adapter's by-id link rather than its old ttyUSB
    // path.
    machine = {};
    // The unplugged adapter is named by its link, so opening it says it is
    // missing; a number that never had a port and numbers out of range name nothing.
    EXPECT_EQ(listed(), QStringList{QStringLiteral("1=") + kFtdiA});
    EXPECT_EQ(CommPortDevice(1), kFtdiA);
    // 2 never had a port, while 0 and 11 lie outside 1 to 10.
    for (int port : {2, 0, 11}) EXPECT_EQ(CommPortDevice(port), QString()) << port;
    // The label is built from the number alone; no port needs to be behind it.
    EXPECT_EQ(CommPortLabel(7), QStringLiteral("Comm 7"));
}

TEST_F(CommPorts, ListShowsTheMachinesPortsAndRemembersTheChoice) {
    // Number 6 is saved by hand as a bare path. So ttyUSB0 keeps 6, and ttyACM0 takes 2, the
    // lowest number free after ttyS0's 1.
    SaveCommPortDevice(6, QStringLiteral("/dev/ttyUSB0"));
    machine = {ttyS(0), usb(0, kFtdiA), acm(0, kAcm)};
    QComboBox list;
    FillCommPortList(&list);
    ASSERT_EQ(list.count(), 3);
    // Filling the list selects nothing.
    EXPECT_EQ(list.currentIndex(), -1);
    const QStringList texts{list.itemText(0), list.itemText(1), list.itemText(2)};
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Comm 1: /dev/ttyS0"),
                                  QStringLiteral("Comm 2: /dev/ttyACM0 (Arduino Uno)"),
                                  QStringLiteral("Comm 6: /dev/ttyUSB0 (FT232R USB UART)")}));
    // Item data holds the port number, not the row.
    EXPECT_EQ(list.itemData(2).toInt(), 6);

    // Choosing Comm 6 keeps it with the adapter, not with whatever comes
    // next on ttyUSB0.
    emit list.activated(2);
    // Activating the row replaces the hand-written path for Comm6 with the adapter's by-id link.
    EXPECT_EQ(
        GetSetting(SettingsRoot::Product, QStringLiteral("CommPorts"), QStringLiteral("Comm6")),
        kFtdiA);
    // kFtdiA moves to ttyUSB1 and kFtdiB takes its old ttyUSB0. Comm 6 must follow kFtdiA.
    machine = {usb(0, kFtdiB), usb(1, kFtdiA)};
    // Refilling the same box replaces its entries.
    FillCommPortList(&list);
    EXPECT_EQ(list.itemText(list.findData(6)),
              QStringLiteral("Comm 6: /dev/ttyUSB1 (FT232R USB UART)"));
}

// A path in the map that the machine does not list is offered as it stands,
// with the reason when it cannot be opened (the whole message as its tip).
TEST_F(CommPorts, MappedPathsAreListedWithWhyTheyCannotBeOpened) {
    const QString missing = env.path(QStringLiteral("no-such-port"));
    const QString plainFile = env.path(QStringLiteral("plain-file"));
    // An empty regular file: it exists, so the refusal expected for it is that it is not a serial
    // port.
    QFile(plainFile).open(QIODevice::WriteOnly);
    SaveCommPortDevice(4, QStringLiteral("/dev/null"));
    SaveCommPortDevice(5, missing);
    SaveCommPortDevice(6, plainFile);
    // Saving 5 as the rivarfcomm choice lets the end of the test check that a port which cannot be
    // opened can still be selected.
    SaveCommPort(QStringLiteral("rivarfcomm"), 5);
    machine = {ttyS(0)};
    QComboBox list;
    FillCommPortList(&list);
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts << list.itemText(i);
    // Numbers 4 to 6 are not machine ports, yet they are listed after ttyS0's 1 in number order.
    // /dev/null carries no reason.
    EXPECT_EQ(texts, (QStringList{
                         QStringLiteral("Comm 1: /dev/ttyS0"), QStringLiteral("Comm 4: /dev/null"),
                         QStringLiteral("Comm 5: ") + missing +
                             QStringLiteral(" (cannot be opened: it does not exist)"),
                         QStringLiteral("Comm 6: ") + plainFile +
                             QStringLiteral(" (cannot be opened: it is not a serial port)")}));
    // Row 2 is Comm 5. Its tip holds the whole message, of which only the start is checked.
    EXPECT_TRUE(list.itemData(2, Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("Comm 5 could not be opened: ") + missing));
    // The saved choice of such a port shows it.
    SelectSavedPort(&list, QStringLiteral("rivarfcomm"));
    EXPECT_EQ(list.currentData().toInt(), 5);
}

TEST_F(CommPorts, SavedPortIsSelectedWhenListed) {
    // ttyS0 to ttyS9 fill every number from 1 to 10.
    for (int n = 0; n < 10; ++n) machine << ttyS(n);
    QComboBox list;
    FillCommPortList(&list);
    ASSERT_EQ(list.count(), 10);

    // Never saved: the RF and mobile members take 1, the Ranch member 6.
    SelectSavedPort(&list, QStringLiteral("ranchsystemcomm"));
    EXPECT_EQ(list.currentData().toInt(), 6);
    SelectSavedPort(&list, QStringLiteral("rivarfcomm"));
    EXPECT_EQ(list.currentData().toInt(), 1);
    // 0 or 11 selects nothing and keeps the selection.
    for (int saved : {0, 11}) {
        // A saved number outside 1 to 10 matches no entry, so the earlier selection of 1 remains.
        SaveCommPort(QStringLiteral("zyvocomm"), saved);
        SelectSavedPort(&list, QStringLiteral("zyvocomm"));
        EXPECT_EQ(list.currentData().toInt(), 1);
    }

    // Removing another entry keeps the selection; removing the selected
    // one leaves nothing selected.
    RemoveCommPortEntry(&list, 4);
    EXPECT_EQ(list.count(), 9);
    EXPECT_EQ(list.currentData().toInt(), 1);
    RemoveCommPortEntry(&list, 1);
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_EQ(list.findData(1), -1);

    // A port the machine no longer lists keeps its entry under its number,
    // and the saved choice of it shows it.
    machine = {ttyS(0)};
    // The map saved by the first fill keeps 2 to 10 on ttyS1 to ttyS9. So the list has ten entries
    // again, including 4 and 1, which were removed above.
    FillCommPortList(&list);
    ASSERT_EQ(list.count(), 10);
    SaveCommPort(QStringLiteral("rivarfcomm"), 6);
    SelectSavedPort(&list, QStringLiteral("rivarfcomm"));
    EXPECT_EQ(list.currentData().toInt(), 6);
    // Comm 6 still names ttyS5, the port it was given when all ten were plugged in.
    EXPECT_TRUE(list.currentText().startsWith(QStringLiteral("Comm 6: /dev/ttyS5")));
}

}  // namespace
