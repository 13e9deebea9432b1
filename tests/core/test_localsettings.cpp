#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

#include "dbsettings.h"
#include "localsettings.h"
#include "messages.h"
#include "programfolder.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;

namespace {

class FakeSecretStore : public SecretStore {
  public:
    bool store(const QString& key, const QString& secret) override {
        if (failing) return false;
        secrets[key] = secret;
        return true;
    }
    bool retrieve(const QString& key, QString* secret) override {
        if (failing || !secrets.contains(key)) return false;
        *secret = secrets[key];
        return true;
    }
    QMap<QString, QString> secrets;
    bool failing = false;
};

class LocalSettingsTest : public tilmtest::EnvTest {
  protected:
    void SetUp() override {
        UserDetails = UserDetailsRecord{};
        SetSecretStore(&store);
        TakeShownMessages();
    }
    void TearDown() override { SetSecretStore(nullptr); }
    void writeFile(const QByteArray& content) {
        QFile f(LocalSettingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray fileContent() {
        QFile f(LocalSettingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static std::array<QString, 12> values() {
        return {QStringLiteral(" SMITH, JONES & CO "),
                QStringLiteral("ANNA"),
                QStringLiteral("SMITH"),
                QStringLiteral("anna@farm.example"),
                QStringLiteral("021 555"),
                QStringLiteral("021 556"),
                QStringLiteral("082 555"),
                QStringLiteral("RIVERSIDE"),
                QStringLiteral("anna"),
                QStringLiteral("pa=ss,word"),
                QStringLiteral("agro@example.org"),
                QStringLiteral("cc@example.org")};
    }
    FakeSecretStore store;
};

const QByteArray kCurrent =
    "[Local]\r\nbn=Old Farm\r\nn=Anna\r\ns=Smith\r\ne=a@b\r\nt=1\r\nf=2\r\nm=3\r\npln=Field\r\n"
    "agr=x@y\r\nagrcc=z@y\r\ngprsuser=0\r\ngprspass=0\r\n";

}  // namespace

TEST_F(LocalSettingsTest, ReaderTakesKeysInAnyCaseAndWholeValues) {
    writeFile("[Local]\nBN = Smith, Jones = Co \r\nn=First\nn=Second\nunknown=1\n\ngprspass=a=b");
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("QuickGraph"),
                QStringLiteral("True"));
    int selections = 0;
    SetSavedPortSelector([&selections] { ++selections; });
    LoadLocalSettings();
    SetSavedPortSelector(nullptr);
    EXPECT_EQ(UserDetails.BusinessName, QStringLiteral("Smith, Jones = Co"));
    EXPECT_EQ(UserDetails.Name, QStringLiteral("Second"));
    // The last line has no line end and is read all the same.
    EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("a=b"));
    EXPECT_EQ(QuickGraphText, QStringLiteral("True"));
    EXPECT_EQ(selections, 1);

    // A missing file: message, the values read before stay.
    QFile::remove(LocalSettingsPath());
    TakeShownMessages();
    LoadLocalSettings();
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text,
              QStringLiteral("Could not locate 'Default Settings' file! (localsettings.txt)"));
    EXPECT_EQ(shown[0].icon, MessageIcon::Critical);
    EXPECT_EQ(UserDetails.Name, QStringLiteral("Second"));
}

TEST_F(LocalSettingsTest, UpgradeLeavesACurrentFileAlone) {
    writeFile(kCurrent);
    EXPECT_TRUE(UpgradeLocalSettings());
    EXPECT_EQ(fileContent(), kCurrent);
}

TEST_F(LocalSettingsTest, UpgradeMissingFileEndsTheProgram) {
    EXPECT_FALSE(UpgradeLocalSettings());
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(
        shown[0].text,
        QStringLiteral(
            "Unable to convert old settings file to new format (localsettings.txt missing)!"));
}

TEST_F(LocalSettingsTest, UpgradeAddsTheGprsLinesToACurrentFile) {
    writeFile("[Local]\nbn=B\npln=P\nother=kept\ngprspass=secret-old");
    EXPECT_TRUE(UpgradeLocalSettings());
    EXPECT_EQ(fileContent(),
              "[Local]\r\nbn=B\r\npln=P\r\nother=kept\r\ngprspass=secret-old\r\ngprsuser="
              "0\r\ngprspass=0\r\n");
    EXPECT_FALSE(QFile::exists(ProgramFolder() + QStringLiteral("/temp.txt")));
    LoadLocalSettings();
    EXPECT_EQ(UserDetails.GprsUser, QStringLiteral("0"));
    EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("0"));
    // Converted once: the next start leaves it alone.
    const QByteArray once = fileContent();
    EXPECT_TRUE(UpgradeLocalSettings());
    EXPECT_EQ(fileContent(), once);
}

TEST_F(LocalSettingsTest, UpgradeConvertsTheOlderLayout) {
    writeFile("bn=Farm Co\nn=Anna\ns=Smith\nversion=2\ne=a@b\nt=1\nf=2\nm=3");
    EXPECT_TRUE(UpgradeLocalSettings());
    EXPECT_EQ(fileContent(),
              "[Local]\r\nbn=Farm Co\r\nn=Anna\r\ns=Smith\r\ne=a@b\r\nt=1\r\nf=2\r\nm=3\r\n"
              "agr=\r\nagrcc=\r\npln=\r\ngprsuser=0\r\ngprspass=0\r\n");
}

TEST_F(LocalSettingsTest, RewriteKeepsOtherLinesAndEveryValue) {
    // No "m" line: its value still has to be kept.
    writeFile(
        "[Local]\r\n\r\nbn=a\r\nn=b\r\ns=c\r\ne=d\r\nt=e\r\nf=f\r\npln=g\r\nagr=h\r\n"
        "agrcc=i\r\nx=unchanged\r\ngprsuser=0\r\ngprspass\r\nn=again");
    ASSERT_TRUE(WriteLocalSettings(values()));
    const QByteArray content = fileContent();
    EXPECT_TRUE(content.startsWith("[Local]\r\n\r\nbn=SMITH, JONES & CO\r\n"));
    EXPECT_TRUE(content.contains("\r\nx=unchanged\r\n"));
    EXPECT_TRUE(content.contains("\r\nn=again") == false);
    EXPECT_EQ(content.count("n=ANNA\r\n"), 2);
    EXPECT_TRUE(content.endsWith("m=082 555\r\n"));
    // The password is in the keyring, never in the file.
    EXPECT_FALSE(content.contains("pa=ss"));
    EXPECT_TRUE(content.contains("gprspass=" + KeyringPasswordMarker().toUtf8() + "\r\n"));
    EXPECT_EQ(store.secrets.value(QStringLiteral("gprspass")), QStringLiteral("pa=ss,word"));
    EXPECT_FALSE(QFile::exists(ProgramFolder() + QStringLiteral("/temp.txt")));

    UserDetails = UserDetailsRecord{};
    LoadLocalSettings();
    EXPECT_EQ(UserDetails.BusinessName, QStringLiteral("SMITH, JONES & CO"));
    EXPECT_EQ(UserDetails.CellPhone, QStringLiteral("082 555"));
    EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("pa=ss,word"));
    EXPECT_EQ(UserDetails.AgronomistCc, QStringLiteral("cc@example.org"));
}

TEST_F(LocalSettingsTest, KeyringFailureKeepsThePasswordOutOfTheFile) {
    writeFile(kCurrent);
    store.failing = true;
    ASSERT_TRUE(WriteLocalSettings(values()));
    EXPECT_FALSE(fileContent().contains("pa=ss"));
    EXPECT_TRUE(fileContent().contains("gprspass=0\r\n"));
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0].text.contains(QStringLiteral("pa=ss")));
    // A password in the keyring that cannot be read back counts as not set.
    store.failing = false;
    ASSERT_TRUE(WriteLocalSettings(values()));
    store.failing = true;
    LoadLocalSettings();
    EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("0"));
    // No file: nothing written.
    QFile::remove(LocalSettingsPath());
    EXPECT_FALSE(WriteLocalSettings(values()));
    EXPECT_FALSE(QFile::exists(LocalSettingsPath()));
}

TEST_F(LocalSettingsTest, ShippedFileHasEveryKeyAndNoLogin) {
    ASSERT_TRUE(InstallDefaultLocalSettings());
    EXPECT_TRUE(UpgradeLocalSettings());
    LoadLocalSettings();
    EXPECT_EQ(UserDetails.GprsUser, QStringLiteral("0"));
    EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("0"));
    EXPECT_TRUE(fileContent().startsWith("[Local]\r\nbn=\r\n"));
    // An existing file is never replaced.
    writeFile(kCurrent);
    EXPECT_TRUE(InstallDefaultLocalSettings());
    EXPECT_EQ(fileContent(), kCurrent);
}
