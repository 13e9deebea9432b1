#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include "fakeseriallink.h"
#include "frmdownloadzyvo.h"
#include "importfixture.h"
#include "moddb.h"
#include "zyvoline.h"

using namespace tilm;

namespace {
class ZyvoWindowTest : public tilmtest::ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        SetActiveDatabasePath(dbPath);
        OpenDatabaseConnection();
        addProfile(7, 1);
    }
    void TearDown() override { CloseDatabaseConnection(); }
};
}  // namespace

// Two transfers separated by a pause give two captures; a record split over
// two chunks is read whole; both captures import.
TEST_F(ZyvoWindowTest, CapturesAndImports) {
    auto link = std::make_unique<tilmtest::FakeSerialLink>();
    tilmtest::FakeSerialLink* port = link.get();
    frmDownloadZyvo w(nullptr, std::move(link));
    w.show();
    ASSERT_TRUE(w.capture());
    w.capture()->setQuietInterval(50);
    QSignalSpy saved(w.capture(), &ZyvoCapture::captureSaved);
    port->feed(QStringLiteral("12,01/05/24 08:00,7,"));
    EXPECT_FALSE(w.isEnabled());
    w.reject();
    EXPECT_TRUE(w.isVisible());  // cannot be closed during a capture
    port->feed(QStringLiteral("0,100,50,3\r\n"));
    ASSERT_TRUE(saved.wait(2000));
    EXPECT_TRUE(w.isEnabled());
    port->feed(QStringLiteral("13,01/05/24 09:00,7,0,75,25,3*"));
    ASSERT_TRUE(saved.wait(2000));
    const QStringList names = QDir(ZyvosondeDataFolder()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{"24050101.DAT", "24050102.DAT"}));
    ASSERT_EQ(w.lstZyvoData->count(), 2);
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, QStringLiteral("Finished with Import!"));
    for (int i = 0; i < 2; ++i) w.lstZyvoData->item(i)->setCheckState(Qt::Checked);
    w.cmdZyvoImport_Click();
    EXPECT_EQ(rows(7), 2);
    shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Finished with import!"));
    EXPECT_EQ(w.lstZyvoData->count(), 2);  // the captures stay
}
