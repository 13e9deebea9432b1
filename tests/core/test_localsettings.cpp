/*
 * Tests the local settings file. LoadLocalSettings reads it into the global UserDetails;
 * UpgradeLocalSettings brings any older layout to the current form of a "[Local]" section with
 * CRLF line ends; WriteLocalSettings rewrites it from twelve values; InstallDefaultLocalSettings
 * puts the shipped default in place. The GPRS password goes to a SecretStore, and the file then
 * holds a marker, or "0" when the store refuses it. A fake store keeps secrets in a map, can be
 * made to fail and can run a hook at each store. Messages meant for the user are collected with
 * TakeShownMessages and checked by text and icon.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <functional>

#include "dbsettings.h"
#include "localsettings.h"
#include "mainmenu.h"
#include "messages.h"
#include "programfolder.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;

namespace {

// Keeps secrets in memory. While failing is set, store and retrieve both return false, like a
// keyring that neither saves nor gives back.
class FakeSecretStore : public SecretStore {
  public:
    bool store(const QString& key, const QString& secret) override {
        // The hook runs before the failing check, so it fires even on a refused store.
        if (onStore) onStore();
        if (failing) return false;
        secrets[key] = secret;
        return true;
    }
    bool retrieve(const QString& key, QString* secret) override {
        // On failure *secret is left untouched.
        if (failing || !secrets.contains(key)) return false;
        *secret = secrets[key];
        return true;
    }
    QMap<QString, QString> secrets;
    bool failing = false;
    std::function<void()> onStore;  // runs at every store
};

class LocalSettingsTest : public tilmtest::EnvTest {
  protected:
    // Each test starts with empty UserDetails, this fake as the store and no pending messages.
    // TearDown unregisters the fake before the fixture, and the fake with it, is destroyed.
    void SetUp() override {
        UserDetails = UserDetailsRecord{};
        SetSecretStore(&store);
        TakeShownMessages();
    }
    void TearDown() override { SetSecretStore(nullptr); }
    // Replaces the whole file. A failing ASSERT here ends only this helper, not the test that
    // called it.
    void writeFile(const QByteArray& content) {
        QFile f(LocalSettingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Empty when the file cannot be opened, for example after a test removed it.
    QByteArray fileContent() {
        QFile f(LocalSettingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // In the order WriteLocalSettings takes them, index 0 is the business name, 1 the name, 6 the
    // cell phone, 9 the GPRS password and 11 the agronomist cc, as the tests read them back. The
    // outer spaces of index 0 are trimmed on writing, and the '=' and ',' in the password show
    // that a value is kept whole.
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

// Already in the current layout: section line, CRLF line ends, every key including pln, agr and
// agrcc, and "0" as GPRS user and password.
const QByteArray kCurrent =
    "[Local]\r\nbn=Old Farm\r\nn=Anna\r\ns=Smith\r\ne=a@b\r\nt=1\r\nf=2\r\nm=3\r\npln=Field\r\n"
    "agr=x@y\r\nagrcc=z@y\r\ngprsuser=0\r\ngprspass=0\r\n";

}  // namespace

TEST_F(LocalSettingsTest, ReaderTakesKeysInAnyCaseAndWholeValues) {
    // Keys in capitals, spaces around '=', a second '=' inside a value, a repeated key, an unknown
    // key, a blank line and no final line end, all in one file.
    writeFile("[Local]\nBN = Smith, Jones = Co \r\nn=First\nn=Second\nunknown=1\n\ngprspass=a=b");
    // QuickGraph comes from the product settings, not from this file, yet LoadLocalSettings reads
    // it as well.
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("QuickGraph"),
                QStringLiteral("True"));
    int selections = 0;
    // The hook is called once per load; it is cleared so that no later load calls into this test's
    // local counter.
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
    // Messages are taken first so that exactly the missing-file message is counted.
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
    // A current file is neither rewritten nor reformatted: its bytes stay equal.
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

TEST(LocalSettingsLayout, OldLayoutOnlyFromWhatOnlyItHas) {
    struct Case {
        const char* name;
        QStringList lines;
        bool old;
    };
    // The old layout is recognised only by what it lacks: a section line in any case, any GPRS key
    // or a pln key, in any case, marks the current layout, and an empty file counts as old.
    const std::vector<Case> cases = {
        {"user lines only", {"bn=Farm", "n=Anna", "version=2"}, true},
        {"empty file", {}, true},
        {"GPRS lines but no farm or agronomist",
         {"[Local]", "bn=Farm", "gprsuser=u", "gprspass=p"},
         false},
        {"GPRS lines without a section line", {"bn=Farm", "GPRSUSER=u"}, false},
        {"section line only", {"[local]", "bn=Farm"}, false},
        {"farm name in capitals", {"bn=Farm", "PLN=North"}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOldSettingsLayout(c.lines), c.old) << c.name;
}

// Start-up brings every file to one form without losing a value it found.
TEST_F(LocalSettingsTest, UpgradeKeepsEveryValueFound) {
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;  // empty: unchanged
        QString keyring;   // the password the keyring then holds
    };
    // What the file holds in place of a password that went to the keyring.
    const QByteArray marker = KeyringPasswordMarker().toUtf8();
    // For the older layout, the lines keep their order behind a new section line, and the missing
    // agr, agrcc, pln and GPRS keys are appended. A capitalised key is written in lower case, and
    // a password with '=' moves whole to the store. A missing gprsuser line is added as "0" after
    // the existing lines.
    const std::vector<Case> cases = {
        {"current file", kCurrent, "", ""},
        {"older layout keeps its other lines",
         "bn=Farm Co\nn=Anna\ns=Smith\nversion=2\ne=a@b\nt=1\nf=2\nm=3",
         "[Local]\r\nbn=Farm Co\r\nn=Anna\r\ns=Smith\r\nversion=2\r\ne=a@b\r\nt=1\r\nf=2\r\n"
         "m=3\r\nagr=\r\nagrcc=\r\npln=\r\ngprsuser=0\r\ngprspass=0\r\n",
         ""},
        {"GPRS login without farm lines is kept",
         "[Local]\r\nbn=B\r\ngprsuser=farmer\r\ngprspass=0\r\n", "", ""},
        {"clear password in capitals moves to the keyring",
         "[Local]\nbn=B\npln=P\nGPRSUSER=farmer\nGPRSPASS=s3cret=x",
         "[Local]\r\nbn=B\r\npln=P\r\ngprsuser=farmer\r\ngprspass=" + marker + "\r\n", "s3cret=x"},
        {"missing GPRS user line; the password found stays the one read",
         "[Local]\nbn=B\npln=P\nother=kept\ngprspass=secret-old",
         "[Local]\r\nbn=B\r\npln=P\r\nother=kept\r\ngprspass=" + marker + "\r\ngprsuser=0\r\n",
         "secret-old"},
        {"a key twice and in capitals: once, the later value",
         "[Local]\nn=First\nbn=B\nN = Second\npln=P\ngprsuser=0\ngprspass=0\n",
         "[Local]\r\nn=Second\r\nbn=B\r\npln=P\r\ngprsuser=0\r\ngprspass=0\r\n", ""},
    };
    for (const Case& c : cases) {
        // Store and file are reset for each case, so a secret left by one case cannot satisfy
        // another.
        store.secrets.clear();
        writeFile(c.before);
        EXPECT_TRUE(UpgradeLocalSettings()) << c.name;
        EXPECT_EQ(fileContent(), c.after.isEmpty() ? c.before : c.after) << c.name;
        EXPECT_EQ(store.secrets.value(QStringLiteral("gprspass")), c.keyring) << c.name;
        EXPECT_TRUE(TakeShownMessages().isEmpty()) << c.name;
        // Converted once: the next start leaves it alone.
        const QByteArray once = fileContent();
        EXPECT_TRUE(UpgradeLocalSettings()) << c.name;
        EXPECT_EQ(fileContent(), once) << c.name;
        // A rewritten file loses its read permission for group and others.
        if (!c.after.isEmpty()) {
            EXPECT_EQ(QFile::permissions(LocalSettingsPath()) &
                          (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                      0)
                << c.name;
        }
    }
}

TEST_F(LocalSettingsTest, ClearPasswordStaysWhileTheKeyringRefusesIt) {
    const QByteArray before = "[Local]\r\nbn=B\r\npln=P\r\ngprsuser=farmer\r\ngprspass=s3cret\r\n";
    writeFile(before);
    // While the store refuses, the clear password stays in the file and still loads, and the
    // single message does not quote it.
    store.failing = true;
    EXPECT_TRUE(UpgradeLocalSettings());
    EXPECT_EQ(fileContent(), before);
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0].text.contains(QStringLiteral("s3cret")));
    LoadLocalSettings();
    EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("s3cret"));
}

// A file that cannot be parsed is kept as a copy before it is replaced.
TEST_F(LocalSettingsTest, UnparseableFileIsKeptAsACopy) {
    struct Case {
        const char* name;
        QByteArray before;
        QString businessName;
    };
    const std::vector<Case> cases = {
        {"8-bit text", "bn=Ferme \xe9t\xe9\nn=Anne", QStringLiteral("Ferme \u00e9t\u00e9")},
        {"stray text line", "[Local]\nbn=B\nthis line is no setting\n", QStringLiteral("B")},
        {"NUL bytes", QByteArray("[Local]\nbn=B\n\0\0\n", 14), QStringLiteral("B")},
    };
    for (const Case& c : cases) {
        // Each case gets its own program folder, so exactly one "localsettings-*.txt" copy can be
        // found.
        tilmtest::TestEnv own;
        writeFile(c.before);
        EXPECT_TRUE(UpgradeLocalSettings()) << c.name;
        const auto shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1) << c.name;
        const QStringList copies =
            QDir(ProgramFolder()).entryList({QStringLiteral("localsettings-*.txt")}, QDir::Files);
        ASSERT_EQ(copies.size(), 1) << c.name;
        // The message names the copy, which holds the original bytes exactly; the replaced file
        // keeps the business name and gets "0" as GPRS user.
        EXPECT_TRUE(shown[0].text.contains(copies[0])) << c.name;
        QFile copy(ProgramFolder() + QLatin1Char('/') + copies[0]);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.before) << c.name;
        UserDetails = UserDetailsRecord{};
        LoadLocalSettings();
        EXPECT_EQ(UserDetails.BusinessName, c.businessName) << c.name;
        EXPECT_EQ(UserDetails.GprsUser, QStringLiteral("0")) << c.name;
    }
}

TEST_F(LocalSettingsTest, UnreadableFileIsReportedAndLeftAlone) {
    // A folder in the file's place cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(LocalSettingsPath()));
    // Upgrade still returns true here, while the write fails and leaves the folder in place.
    EXPECT_TRUE(UpgradeLocalSettings());
    EXPECT_FALSE(WriteLocalSettings(values()));
    EXPECT_TRUE(QFileInfo(LocalSettingsPath()).isDir());
    TakeShownMessages();
    UserDetails.Name = QStringLiteral("kept");
    LoadLocalSettings();
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.contains(LocalSettingsPath()));
    // A load that fails reports the path and leaves UserDetails as it was.
    EXPECT_EQ(UserDetails.Name, QStringLiteral("kept"));
}

// A value never carries a line break into the file, and a key is written
// once, in its one spelling.
TEST_F(LocalSettingsTest, RewriteWritesEachKeyOnceOnOneLine) {
    writeFile("[Local]\nBN=Old\nbn=Older\nGPRSPASS=clear-text\npln=P\nagr=\nagrcc=\n");
    auto v = values();
    // A value with CR or LF would add lines such as a second gprspass. Each break becomes a space
    // instead, so this value is written as "bn=Farm  gprspass=stolen n=evil" on one line, with two
    // spaces for the CRLF.
    v[0] = QStringLiteral("Farm\r\ngprspass=stolen\nn=evil");
    // "0" for the password is written as "0" itself, not as the marker.
    v[9] = QStringLiteral("0");
    ASSERT_TRUE(WriteLocalSettings(v));
    const QByteArray content = fileContent();
    EXPECT_TRUE(content.startsWith("[Local]\r\nbn=Farm  gprspass=stolen n=evil\r\ngprspass=0\r\n"))
        << content.toStdString();
    // The old clear password and the capitalised BN line are gone, and each key appears once.
    EXPECT_FALSE(content.contains("clear-text"));
    EXPECT_FALSE(content.contains("BN="));
    EXPECT_EQ(content.count("\nbn="), 1);
    EXPECT_EQ(content.count("\ngprspass="), 1);
    LoadLocalSettings();
    EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("0"));
    EXPECT_EQ(UserDetails.Name, QStringLiteral("ANNA"));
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
    EXPECT_EQ(content.count("\nn="), 1);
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
    // With the store refusing, the write still succeeds but puts "0" in place of the password and
    // shows one message that does not quote it.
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
    // WriteLocalSettings only rewrites an existing file and never creates one.
    EXPECT_FALSE(WriteLocalSettings(values()));
    EXPECT_FALSE(QFile::exists(LocalSettingsPath()));
}

// Without a keyring the password serves until the program ends, once the
// details are saved: the file says "0", the warning comes once a run. A save
// that fails leaves the password that served before; "0" ends it; another
// program folder does not see it.
TEST_F(LocalSettingsTest, WithoutAKeyringThePasswordServesForTheRunOnceSaved) {
    writeFile(kCurrent);
    store.failing = true;
    auto v = values();
    // The refused password still serves in this run, while the file says "0"; the one warning
    // names the menu path for the user details.
    ASSERT_TRUE(WriteLocalSettings(v));
    LoadLocalSettings();
    EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("pa=ss,word"));
    EXPECT_TRUE(fileContent().contains("gprspass=0\r\n"));
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(shown[0].text.contains(UserDetailsMenuPath())) << shown[0].text.toStdString();

    v[9] = QStringLiteral("second");
    // A later save in the same run replaces the password without a second warning.
    ASSERT_TRUE(WriteLocalSettings(v));
    LoadLocalSettings();
    EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("second"));
    EXPECT_TRUE(TakeShownMessages().isEmpty());

    // The file cannot be replaced (a folder has taken its place by then).
    store.onStore = [] {
        QFile::remove(LocalSettingsPath());
        QDir().mkpath(LocalSettingsPath() + QStringLiteral("/held"));
    };
    v[9] = QStringLiteral("third");
    EXPECT_FALSE(WriteLocalSettings(v));
    store.onStore = nullptr;
    ASSERT_TRUE(QDir(LocalSettingsPath()).removeRecursively());
    writeFile(kCurrent);
    LoadLocalSettings();
    // After the file is restored, the password of the last save that succeeded, "second", still
    // serves.
    EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("second"));
    EXPECT_TRUE(TakeShownMessages().isEmpty());

    {
        // Another program folder does not see this run's password.
        tilmtest::TestEnv other;
        writeFile(kCurrent);
        LoadLocalSettings();
        EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("0"));
    }
    LoadLocalSettings();
    EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("second"));
    // Saving "0" ends the password that served for the run.
    v[9] = QStringLiteral("0");
    ASSERT_TRUE(WriteLocalSettings(v));
    LoadLocalSettings();
    EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("0"));
}

TEST_F(LocalSettingsTest, ShippedFileHasEveryKeyAndNoLogin) {
    // The shipped default has empty values behind the section line and "0" as GPRS user and
    // password, and upgrade accepts it.
    ASSERT_TRUE(InstallDefaultLocalSettings());
    EXPECT_TRUE(UpgradeLocalSettings());
    LoadLocalSettings();
    EXPECT_EQ(UserDetails.GprsUser, QStringLiteral("0"));
    EXPECT_EQ(UserDetails.GprsPassword, QStringLiteral("0"));
    EXPECT_TRUE(fileContent().startsWith("[Local]\r\nbn=\r\n"));
    // An existing file is never replaced.
    writeFile(kCurrent);
    // On an existing file it returns true without touching it.
    EXPECT_TRUE(InstallDefaultLocalSettings());
    EXPECT_EQ(fileContent(), kCurrent);
}
