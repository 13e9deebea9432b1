#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include "localsettings.h"
#include "memorysecrets.h"
#include "messages.h"
#include "mlstrings.h"
#include "programfolder.h"
#include "testenv.h"
#include "userdetailsdialog.h"
#include "usersettings.h"

using namespace tilm;

namespace {
class UserDetailsTest : public tilmtest::EnvTest {
  protected:
    void SetUp() override {
        UserDetails = UserDetailsRecord{};
        QFile f(LocalSettingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "[Local]\r\nbn=FARM\r\nn=\r\ns=\r\ne=\r\nt=\r\nf=\r\nm=\r\npln=\r\nagr=\r\nagrcc=\r\n"
            "gprsuser=0\r\ngprspass=0\r\n");
        f.close();
        TakeShownMessages();
    }
    void fill(UserDetailsDialog& d) {
        const char* texts[12] = {"Farm", "anna",     "smith",   "Anna@Farm.Example",
                                 "1",    "2",        "3",       "River",
                                 "user", "password", "a@b.org", "c@d.org"};
        for (int i = 0; i < 12; ++i) d.txtUserDetail[i]->setText(QString::fromLatin1(texts[i]));
    }
    QString lastMessage() {
        const auto shown = TakeShownMessages();
        return shown.isEmpty() ? QString() : shown.last().text;
    }
};
}  // namespace

TEST_F(UserDetailsTest, ActivationFillsTheBoxesWithSupportAddressDefaults) {
    UserDetailsDialog d;
    d.Form_Activate();
    EXPECT_EQ(d.txtUserDetail[0]->text(), QStringLiteral("FARM"));
    // No GPRS login is kept: the login boxes are empty, not "0".
    EXPECT_EQ(d.txtUserDetail[8]->text(), QString());
    EXPECT_EQ(d.txtUserDetail[9]->text(), QString());
    EXPECT_EQ(d.txtUserDetail[9]->echoMode(), QLineEdit::Password);
    const QString support =
        SettingDefault(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("Agr"));
    EXPECT_TRUE(support.contains(QLatin1Char('@')));
    EXPECT_EQ(d.txtUserDetail[10]->text(), support);
    EXPECT_EQ(d.txtUserDetail[11]->text(), support);
}

TEST_F(UserDetailsTest, LeavingABoxTidiesItAndMarksEmptyBoxes) {
    UserDetailsDialog d;
    d.Form_Activate();
    d.txtUserDetail[1]->setText(QStringLiteral("  anna "));
    d.txtUserDetail_LostFocus(1);
    EXPECT_EQ(d.txtUserDetail[1]->text(), QStringLiteral("ANNA"));
    d.txtUserDetail[3]->setText(QStringLiteral(" Anna@Farm.Example "));
    d.txtUserDetail_LostFocus(3);
    EXPECT_EQ(d.txtUserDetail[3]->text(), QStringLiteral("anna@farm.example"));
    EXPECT_EQ(d.txtUserDetail[5]->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_NE(d.txtUserDetail[1]->palette().color(QPalette::Base), QColor(Qt::red));
    // Empty GPRS login boxes mean no GPRS; a user name wants its password.
    const auto red = [&](int box) {
        return d.txtUserDetail[box]->palette().color(QPalette::Base) == QColor(Qt::red);
    };
    EXPECT_FALSE(red(8));
    EXPECT_FALSE(red(9));
    d.txtUserDetail[8]->setText(QStringLiteral("farmer"));
    d.txtUserDetail_LostFocus(8);
    EXPECT_FALSE(red(8));
    EXPECT_TRUE(red(9));
}

TEST_F(UserDetailsTest, OkChecksInOrderThenSaves) {
    UserDetailsDialog d;
    d.Form_Activate();
    fill(d);
    d.txtUserDetail[5]->clear();
    d.txtUserDetail[11]->setText(QStringLiteral("no address"));
    d.OkButton_Click();
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("User information not completed\n")));
    d.txtUserDetail[5]->setText(QStringLiteral("   "));  // blanks count as filled
    d.OkButton_Click();
    EXPECT_TRUE(lastMessage().startsWith(
        QStringLiteral("Not a valid Agronomist or AgronomistCC email entered!\n")));
    EXPECT_FALSE(
        HasSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("AgrCC")));

    d.txtUserDetail[11]->setText(QStringLiteral(" c@d.org "));
    QFile::rename(LocalSettingsPath(), LocalSettingsPath() + QStringLiteral(".away"));
    d.OkButton_Click();
    EXPECT_EQ(lastMessage(),
              QStringLiteral("Unable to save to Settings file (localsettings.txt missing)!"));
    EXPECT_FALSE(
        HasSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("AgrCC")));
    QFile::rename(LocalSettingsPath() + QStringLiteral(".away"), LocalSettingsPath());

    d.txtUserDetail[9]->setText(QStringLiteral("0"));  // no keyring needed for the "not set" mark
    d.OkButton_Click();
    EXPECT_TRUE(lastMessage().isEmpty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(
        GetSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("AgrCC")),
        QStringLiteral(" c@d.org "));
    EXPECT_EQ(UserDetails.Fax, QString());
    EXPECT_EQ(UserDetails.AgronomistCc, QStringLiteral("c@d.org"));
    EXPECT_EQ(UserDetails.Name, QStringLiteral("anna"));
}

// A refusal names the box in the user's language, and the focus goes to it.
TEST_F(UserDetailsTest, ARefusalNamesTheBoxAndKeepsItsText) {
    struct Case {
        int language;
        int box;
        const char* text;  // typed into the box (the others are filled)
        const char* named;
        const char* mentioned;  // also in the message ("" for none)
    };
    const Case cases[] = {
        {kLangEnglish, 5, "", "\"Fax\"", ""},
        {kLangFrench, 2, "", "« Nom de famille »", ""},
        {kLangEnglish, 10, "x@", "\"Agronomist\"", "\"x@\""},
        {kLangEnglish, 11, "c@d.org; e f@g.org", "\"Agronomist Cc\"", "\"e f@g.org\""},
        {kLangEnglish, 11, "; ,", "\"Agronomist Cc\"", "holds no mail address"},
        {kLangSpanish, 11, "c@d.org, <e@f.org>", "\"Agrónomo Cc\"", "\"<e@f.org>\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        SetCurrentLanguage(c.language);
        UserDetailsDialog d;
        d.show();
        d.Form_Activate();
        fill(d);
        d.txtUserDetail[c.box]->setText(QString::fromUtf8(c.text));
        QApplication::setActiveWindow(&d);
        d.OkButton_Click();
        const QString message = lastMessage();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.named))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.mentioned))) << message.toStdString();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.txtUserDetail[c.box]->text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(d.txtUserDetail[c.box]->hasFocus());
        EXPECT_FALSE(
            HasSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("AgrCC")));
    }
    SetCurrentLanguage(kLangEnglish);
}

// Several agronomist addresses, separated by ";" or ",", are taken as typed.
TEST_F(UserDetailsTest, AddressListsAreAccepted) {
    for (const char* cc : {"c@d.org; e@f.org", "c@d.org,e@f.org", " c@d.org ; "}) {
        SCOPED_TRACE(cc);
        UserDetailsDialog d;
        d.Form_Activate();
        fill(d);
        d.txtUserDetail[9]->setText(QStringLiteral("0"));
        d.txtUserDetail[10]->setText(QStringLiteral("a@b.org, x@y.org"));
        d.txtUserDetail[11]->setText(QString::fromLatin1(cc));
        d.OkButton_Click();
        EXPECT_TRUE(lastMessage().isEmpty());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(
            GetSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("AgrCC")),
            QString::fromLatin1(cc));
    }
}

// The password box shows a kept password, and is empty when none is kept:
// after a restart on a computer whose keyring took none, or when no GPRS
// login was ever entered. An empty box is refused on OK while a GPRS user
// name is given; without one it stays "not set". A farm without GPRS leaves
// the user box empty (or keeps a "0" it typed): saved as "0", shown empty.
TEST_F(UserDetailsTest, ThePasswordBoxIsEmptyWhenNoPasswordIsKept) {
    struct Case {
        const char* name;
        bool keyring;
        const char* user;   // typed and saved
        const char* shown;  // what the user box shows after the restart
        const char* kept;   // what the password box shows then
        bool accepted;      // OK with the boxes as they are shown
    };
    const Case cases[] = {
        {"keyring", true, "farmer", "farmer", "secret", true},
        {"no keyring", false, "farmer", "farmer", "", false},
        {"no GPRS login typed as 0", false, "0", "", "", true},
        {"no GPRS login, the boxes left empty", false, "", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tilmtest::MemorySecrets secrets;
        secrets.refuse = !c.keyring;
        SetSecretStore(&secrets);
        {
            UserDetailsDialog d;
            d.Form_Activate();
            fill(d);
            d.txtUserDetail[8]->setText(QString::fromLatin1(c.user));
            const QString user = QString::fromLatin1(c.user);
            d.txtUserDetail[9]->setText(user == QLatin1String("0") ? QStringLiteral("0")
                                        : user.isEmpty()           ? QString()
                                                                   : QStringLiteral("secret"));
            d.OkButton_Click();
            ASSERT_EQ(d.result(), QDialog::Accepted) << lastMessage().toStdString();
            if (user.isEmpty() || user == QLatin1String("0"))
                EXPECT_EQ(UserDetails.GprsUser, QStringLiteral("0"));
        }
        TakeShownMessages();
        // The next start: what served for the run only is gone.
        ForgetSecretKeptForThisRun(QStringLiteral("gprspass"));
        UserDetails = UserDetailsRecord{};

        UserDetailsDialog d;
        d.show();
        d.Form_Activate();
        EXPECT_EQ(d.txtUserDetail[8]->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(d.txtUserDetail[9]->text(), QString::fromLatin1(c.kept));
        QApplication::setActiveWindow(&d);
        d.OkButton_Click();
        const QString message = lastMessage();
        if (c.accepted) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            EXPECT_EQ(d.result(), QDialog::Accepted);
        } else {
            EXPECT_TRUE(message.startsWith(QStringLiteral("User information not completed\n")))
                << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("\"GPRS Password\"")))
                << message.toStdString();
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(d.txtUserDetail[9]->hasFocus());
        }
        // Saved or not, a password not kept stays "not set".
        if (!c.keyring) EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("0"));
        SetSecretStore(nullptr);
    }
}
