#include <gtest/gtest.h>

#include <QComboBox>

#include "commportlist.h"
#include "commports.h"
#include "testenv.h"

using namespace tilm;

namespace {

class CommPorts : public tilmtest::EnvTest {
  protected:
    void TearDown() override {
        for (int p = 1; p <= 10; ++p)
            qunsetenv(QStringLiteral("TILMARVEX_COMM%1").arg(p).toLatin1());
    }
};

TEST_F(CommPorts, MapFromDefaultSettingAndEnvironment) {
    SaveCommPortDevice(6, QStringLiteral("/dev/ttyUSB0"));
    qputenv("TILMARVEX_COMM2", "/tmp/link");
    struct Case {
        int port;
        const char* device;
    } cases[] = {
        {1, "/dev/ttyS0"}, {10, "/dev/ttyS9"}, {6, "/dev/ttyUSB0"}, {2, "/tmp/link"}, {0, ""},
        {11, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(CommPortDevice(c.port), QString::fromLatin1(c.device)) << c.port;
    EXPECT_EQ(CommPortLabel(7), QStringLiteral("Comm 7"));
}

TEST_F(CommPorts, ListKeepsNumbersAndSelectsSavedPort) {
    QComboBox list;
    FillCommPortList(&list);
    ASSERT_EQ(list.count(), 10);
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_EQ(list.itemText(5), QStringLiteral("Comm 6"));
    EXPECT_EQ(list.itemData(5).toInt(), 6);

    // Never saved: the RF and mobile members take 1, the Ranch member 6.
    SelectSavedPort(&list, QStringLiteral("ranchsystemcomm"));
    EXPECT_EQ(list.currentData().toInt(), 6);
    SelectSavedPort(&list, QStringLiteral("rivarfcomm"));
    EXPECT_EQ(list.currentData().toInt(), 1);
    // 0 or 11 selects nothing and keeps the selection.
    for (int saved : {0, 11}) {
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
}

}  // namespace
