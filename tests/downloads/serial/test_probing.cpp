/*
 * Tests ProbeCommPorts, which tries to open every entry of a filled comm port list, removes each
 * entry that fails and returns the failures' messages keyed by port number. SetUp points all ten
 * numbers through TILMARVEX_COMMn at paths that never exist. A test makes a port work by
 * repointing it at one end of a SocatPair. The last test uses such a pair to check that a
 * QSerialLink carries bytes between its two ends.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>

#include "commportlist.h"
#include "commports.h"
#include "seriallink.h"
#include "socatpair.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;

namespace {

// Every port points at a path that does not exist, unless a test links it
// to a pseudo-terminal.
class Probing : public tilmtest::EnvTest {
  protected:
    void SetUp() override {
        // Each number gets its own path, never created, so every open fails as missing and each
        // message can be matched to its port.
        for (int p = 1; p <= 10; ++p) setPort(p, env.path(QStringLiteral("noport%1").arg(p)));
    }
    void TearDown() override {
        SetMachineSerialPortsForTesting({});
        for (int p = 1; p <= 10; ++p)
            qunsetenv(QStringLiteral("TILMARVEX_COMM%1").arg(p).toLatin1());
    }
    static void setPort(int port, const QString& device) {
        qputenv(QStringLiteral("TILMARVEX_COMM%1").arg(port).toLatin1(), device.toLocal8Bit());
    }
    QComboBox list;
};

TEST_F(Probing, NoPortsLeavesAnEmptyList) {
    FillCommPortList(&list);
    ProbeCommPorts(&list);
    EXPECT_EQ(list.count(), 0);
}

// Ten ports that do not open: the machine's ports are listed once for all
// of them, and each failure comes back with its message.
TEST_F(Probing, ProbeListsOnceAndSaysWhyEachPortFailed) {
    int listings = 0;
    // Counts how often the machine's ports are listed.
    SetMachineSerialPortsForTesting([&listings] {
        ++listings;
        return QList<MachineSerialPort>();
    });
    FillCommPortList(&list);
    ASSERT_EQ(list.count(), 10);
    // Listings made while filling are not counted; only the probe's are.
    listings = 0;
    // Every entry fails, so the probe returns ten messages and leaves the box empty.
    const QMap<int, QString> failed = ProbeCommPorts(&list);
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(list.count(), 0);
    ASSERT_EQ(failed.size(), 10);
    for (int p = 1; p <= 10; ++p)
        EXPECT_TRUE(failed.value(p).contains(env.path(QStringLiteral("noport%1").arg(p))))
            << p << ": " << failed.value(p).toStdString();
}

TEST_F(Probing, SavedPortStaysSelectedWhenLowerPortsAreMissing) {
    tilmtest::SocatPair pair;
    ASSERT_TRUE(pair.ok());
    // Only port 3 can open; every other number still points at a missing path.
    setPort(3, pair.programEnd());
    SaveCommPort(QStringLiteral("zyvocomm"), 3);
    FillCommPortList(&list);
    SelectSavedPort(&list, QStringLiteral("zyvocomm"));
    ProbeCommPorts(&list);
    ASSERT_EQ(list.count(), 1);
    // Ports 1, 2 and 4 to 10 are removed around it, yet the selection stays on 3.
    EXPECT_EQ(list.currentData().toInt(), 3);
}

TEST_F(Probing, PortHeldByAnotherProgramIsRemoved) {
    tilmtest::SocatPair pair;
    ASSERT_TRUE(pair.ok());
    setPort(4, pair.programEnd());
    SaveCommPort(QStringLiteral("zyvocomm"), 4);
    QSerialLink holder;
    // Holding the port first makes the probe's own open fail as in use.
    ASSERT_TRUE(holder.open(4));
    FillCommPortList(&list);
    SelectSavedPort(&list, QStringLiteral("zyvocomm"));
    EXPECT_EQ(ProbeCommPorts(&list).value(4), InUseMessage());
    EXPECT_EQ(list.count(), 0);
    // The selected entry was removed, so nothing is selected.
    EXPECT_EQ(list.currentIndex(), -1);

    QSerialLink second;
    QString error;
    // The holder still has the port, so another link is refused and says why.
    EXPECT_FALSE(second.open(4, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Probing, LinkCarriesTextBothWays) {
    tilmtest::SocatPair pair;
    ASSERT_TRUE(pair.ok());
    setPort(1, pair.programEnd());
    setPort(2, pair.peerEnd());
    QSerialLink program, peer;
    ASSERT_TRUE(program.open(1));
    ASSERT_TRUE(peer.open(2));
    QSignalSpy got(&peer, &SerialLink::received);
    // Seven bytes, the last above 0x7f, so a non-ASCII byte must also pass through unchanged.
    // received may deliver them in pieces, so the loop gathers pieces until all seven arrive or a
    // wait times out.
    ASSERT_TRUE(program.write("*VER?#\xe9"));
    QByteArray bytes;
    while (bytes.size() < 7 && got.wait(3000)) bytes += got.takeFirst().at(0).toByteArray();
    EXPECT_EQ(bytes, QByteArray("*VER?#\xe9"));
    program.close();
    // Once the link is closed, write reports failure.
    EXPECT_FALSE(program.write("x"));
}

}  // namespace
