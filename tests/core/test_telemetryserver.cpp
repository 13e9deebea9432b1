// The telemetry server's address: typed in User Details beside the GPRS
// login, checked where it is typed, kept in the settings file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include "localsettings.h"
#include "messages.h"
#include "mlstrings.h"
#include "programfolder.h"
#include "telemetryserver.h"
#include "testenv.h"
#include "userdetailsdialog.h"
#include "usersettings.h"

using namespace tilm;

namespace {

// IsServerAddress accepts a host name, an IPv4 address or a bracketed IPv6 address, each with an
// optional port from 1 to 65535, and ignores surrounding spaces. A scheme, user, path, inner
// space, empty label, leading hyphen or extra colon makes the address invalid.
TEST(TelemetryServer, AddressesAreHostAndOptionalPort) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"ftp.example.com", true},
        {" ftp.example.com:2121 ", true},
        {"telemetry", true},
        {"192.0.2.7", true},
        {"192.0.2.7:21", true},
        {"[2001:db8::7]", true},
        {"[2001:db8::7]:21", true},
        {"télémesure.example.fr", true},
        {"ftp.example.com:65535", true},
        {"", false},
        {"   ", false},
        {"ftp.example.com:", false},
        {":21", false},
        {"ftp.example.com:0", false},
        {"ftp.example.com:65536", false},
        {"ftp.example.com:21x", false},
        {"ftp.example.com:21:22", false},
        {"ftp://ftp.example.com", false},
        {"farmer@ftp.example.com", false},
        {"ftp.example.com/files", false},
        {"ftp example.com", false},
        {"ftp..example.com", false},
        {"-ftp.example.com", false},
        {"2001:db8::7", false},  // a bare IPv6 address would swallow the port
        {"[2001:db8::7", false},
        {"[ftp.example.com]", false},
        {"[2001:db8::7]21", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsServerAddress(QString::fromUtf8(c.text)), c.valid) << c.text;
}

// Each test starts from an empty UserDetails record and a local settings file, written with CRLF
// line ends, that holds the fields the dialog loads. Already-shown messages are drained so each
// test sees only its own.
class ServerBox : public tilmtest::EnvTest {
  protected:
    void SetUp() override {
        UserDetails = UserDetailsRecord{};
        QFile f(LocalSettingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "[Local]\r\nbn=FARM\r\nn=ANNA\r\ns=SMITH\r\ne=a@farm.example\r\nt=1\r\nf=2\r\nm=3\r\n"
            "pln=RIVER\r\nagr=a@b.org\r\nagrcc=c@d.org\r\ngprsuser=0\r\ngprspass=0\r\n");
        f.close();
        TakeShownMessages();
    }
    // The global record is cleared again so later tests do not inherit what the dialog stored.
    void TearDown() override { UserDetails = UserDetailsRecord{}; }
};

TEST_F(ServerBox, ABadAddressIsRefusedNamingTheBoxAndAGoodOneIsKept) {
    SaveTelemetryServer(QStringLiteral("old.example.com"));
    UserDetailsDialog d;
    // Form_Activate loads the stored address into the box and sets the box's label text.
    d.Form_Activate();
    EXPECT_EQ(d.txtGprsServer->text(), QStringLiteral("old.example.com"));
    EXPECT_EQ(d.lblGprsServer->text(), LoadText(2055));

    d.txtGprsServer->setText(QStringLiteral("ftp://new.example.com"));
    // The scheme makes the address invalid, so OK shows exactly one message naming the box, leaves
    // the dialog unaccepted, and keeps the old address stored.
    d.OkButton_Click();
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("\"GPRS server\"")))
        << shown[0].text.toStdString();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(SavedTelemetryServer(), QStringLiteral("old.example.com"));

    struct Case {
        const char* typed;
        const char* kept;
    } cases[] = {{" new.example.com:2121 ", "new.example.com:2121"}, {"", ""}};
    for (const Case& c : cases) {
        d.txtGprsServer->setText(QString::fromLatin1(c.typed));
        d.OkButton_Click();
        EXPECT_TRUE(TakeShownMessages().isEmpty()) << c.typed;
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(SavedTelemetryServer(), QString::fromLatin1(c.kept));
    }
}

// A settings file that cannot be rewritten is reported, and the address
// stays as it was stored.
TEST_F(ServerBox, AFailedWriteKeepsTheStoredAddress) {
    SaveTelemetryServer(QStringLiteral("old.example.com"));
    UserDetailsDialog d;
    d.Form_Activate();
    d.txtGprsServer->setText(QStringLiteral("new.example.com"));
    // Boxes 10 and 11 get new values so the Agr and AgrCC check below can tell whether anything
    // was written.
    d.txtUserDetail[10]->setText(QStringLiteral("new@agro.example"));
    d.txtUserDetail[11]->setText(QStringLiteral("cc@agro.example"));
    // A folder in the file's place cannot be read or replaced as a file.
    ASSERT_TRUE(QFile::remove(LocalSettingsPath()));
    // A folder at the settings path makes the rewrite fail. The last message shown must be text
    // 2205, and the dialog stays unaccepted.
    ASSERT_TRUE(QDir().mkpath(LocalSettingsPath()));
    d.OkButton_Click();
    const auto shown = TakeShownMessages();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last().text, LoadText(2205));
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(SavedTelemetryServer(), QStringLiteral("old.example.com"));
    // Nor are the agronomist's addresses stored beside it.
    for (const char* key : {"Agr", "AgrCC"})
        EXPECT_FALSE(
            HasSetting(SettingsRoot::Product, QStringLiteral("Settings"), QString::fromLatin1(key)))
            << key;
}

}  // namespace
