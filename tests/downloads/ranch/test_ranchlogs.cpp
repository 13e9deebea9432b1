/*
 * Checks how the ranch password is kept out of logs and settings files. SecretMasker replaces each
 * copy of a known password in a byte stream with eight asterisks, and holds back a tail that could
 * still begin one until the next chunk or flush() decides it. RanchLogs writes owner-only files
 * and masks through its own masker once maskPassword() is called. The ranch password is saved to
 * the installed SecretStore, leaving only KeyringPasswordMarker() in the settings file. Without a
 * store that takes it, the password is kept for this run, and the factory setting is the fallback.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QList>

#include "localsettings.h"
#include "memorysecrets.h"
#include "ranchlogs.h"
#include "ranchsettings.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;

namespace {

// A file that cannot be opened reads as an empty array.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The mask is always eight asterisks, whatever the password's length. A held tail that could begin
// the password is masked at flush(): "x 48" gives "x ********", and the held "482" of the case
// before it also ends masked.
TEST(SecretMasker, MasksEveryCopyHoweverTheBytesArrive) {
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QByteArray logged;  // all chunks, then the end of the stream
    } cases[] = {
        {"echo in one chunk", {"4821\r\n:/>"}, "********\r\n:/>"},
        {"echo after a blank", {" 4821\r\n"}, " ********\r\n"},
        {"echo after CR LF", {"\r\n", "4821", "\r\n:/>"}, "\r\n********\r\n:/>"},
        {"echo split in pieces", {"\r\n 4", "82", "1", "\r\n"}, "\r\n ********\r\n"},
        {"a byte at a time", {"4", "8", "2", "1"}, "********"},
        {"late and twice", {"PASSWORD: ", "x4821y", "48", "21"}, "PASSWORD: x********y********"},
        {"a start of it that goes on otherwise", {"48", "2", "x 482"}, "482x ********"},
        {"no copy", {"\r\nPASSWORD: 1234\r\n"}, "\r\nPASSWORD: 1234\r\n"},
        {"the start of it at the very end", {"x 48"}, "x ********"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecretMasker masker;
        masker.add("4821");
        QByteArray logged;
        for (const QByteArray& chunk : c.chunks) logged += masker.apply(chunk);
        // apply() can return fewer bytes than it was given, so without flush() a held tail would
        // never reach the log.
        logged += masker.flush();
        EXPECT_EQ(logged, c.logged);
    }
}

// The passwords of a run, where one begins another: every copy masked
// whole, however the bytes arrive.
TEST(SecretMasker, APasswordThatBeginsAnotherLeavesNoTail) {
    // Trace: "x 48" releases "x " and holds "48"; "21 y 482" completes "4821", and "482" is held,
    // since "4821" may still follow; "z" proves it whole; the final "2" completes a held "48";
    // flush() masks it.
    SecretMasker masker;
    masker.add("482");
    masker.add("4821");
    QByteArray logged;
    for (const char* chunk : {"x 48", "21 y 482", "z 48", "2"}) logged += masker.apply(chunk);
    logged += masker.flush();
    EXPECT_EQ(logged, "x ******** y ********z ********");
}

// The sent line arrives already masked. The echo is masked only because maskPassword() came before
// it.
TEST(RanchLogs, OwnerOnlyAndPasswordMasked) {
    tilmtest::TestEnv env;
    RanchLogs logs;
    ASSERT_TRUE(logs.open(env.home()));
    logs.AppendC("********\r\n");
    logs.maskPassword(QStringLiteral("4821"));
    logs.AppendReceived("\r\n 48");  // a late echo, split
    logs.AppendReceived("21\r\n:/>");
    logs.close();
    logs.AppendA("not written");
    for (const char* name : {"LogfileCommAll.txt", "LogfileComm.txt", "LogfileMessages.txt"}) {
        const QString path = env.path(QString::fromLatin1(name));
        // 0x0077 covers every Qt permission bit for group and for others.
        EXPECT_EQ(QFile::permissions(path) & 0x0077, 0) << name;  // nothing for group or others
        EXPECT_FALSE(ReadAll(path).contains("4821")) << name;
    }
    EXPECT_EQ(ReadAll(env.path(QStringLiteral("LogfileCommAll.txt"))),
              "\r\n \r\n********\r\n:/>\r\n");
    EXPECT_EQ(ReadAll(env.path(QStringLiteral("LogfileComm.txt"))), "********\r\n\r\n");
}

// SetSecretStore() takes a pointer to a local store, so it is cleared again at the end, before the
// store is destroyed.
TEST(RanchSettings, PasswordInTheKeyringFactoryDefaultFromASetting) {
    tilmtest::TestEnv env;
    tilmtest::MemorySecrets secrets;
    SetSecretStore(&secrets);
    const QString section = QStringLiteral("Settings");
    // With nothing saved and no factory setting, the password read is empty.
    EXPECT_EQ(ReadRanchPassword().password, QString());
    SaveSetting(SettingsRoot::Product, section, QStringLiteral("RanchSystemFactoryPassword"),
                QStringLiteral("1357"));
    EXPECT_EQ(ReadRanchPassword().password, QStringLiteral("1357"));

    // A password kept in plain text by an older version is still read.
    SaveSetting(SettingsRoot::Product, section, QStringLiteral("RanchSystemPassword"),
                QStringLiteral("2468"));
    // A plain-text password saved in the settings wins over the factory default.
    EXPECT_EQ(ReadRanchPassword().password, QStringLiteral("2468"));

    // The password goes to the keyring, and the settings file keeps only the marker in its place.
    EXPECT_EQ(SaveRanchPassword(QStringLiteral("9753")), RanchPasswordKept::InKeyring);
    EXPECT_EQ(GetSetting(SettingsRoot::Product, section, QStringLiteral("RanchSystemPassword")),
              KeyringPasswordMarker());
    EXPECT_EQ(ReadRanchPassword().password, QStringLiteral("9753"));
    // an empty box keeps the factory default
    EXPECT_EQ(SaveRanchPassword(QString()), RanchPasswordKept::InKeyring);
    EXPECT_EQ(ReadRanchPassword().password, QStringLiteral("1357"));
    SetSecretStore(nullptr);
}

TEST(RanchSettings, WithoutAKeyringThePasswordIsKeptNotLost) {
    tilmtest::TestEnv env;
    tilmtest::MemorySecrets secrets;
    const QString section = QStringLiteral("Settings");
    const QString key = QStringLiteral("RanchSystemPassword");
    struct Case {
        const char* name;
        tilm::SecretStore* store;
    } cases[] = {{"no keyring", nullptr}, {"a keyring that refuses", &secrets}};
    // Only the second case uses this store, so setting refuse before the loop affects only that
    // case.
    secrets.refuse = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSecretStore(c.store);
        EXPECT_EQ(SaveRanchPassword(QStringLiteral("1111")), RanchPasswordKept::ForThisRun);
        EXPECT_EQ(ReadRanchPassword().password, QStringLiteral("1111"));
        EXPECT_FALSE(ReadRanchPassword().keyringUnreadable);
        // Never written in the clear.
        QFile ini(SettingsFilePath(SettingsRoot::Product));
        // If the settings file does not exist, there is nothing to check.
        if (ini.open(QIODevice::ReadOnly)) EXPECT_FALSE(ini.readAll().contains("1111"));
    }
    // A keyring that takes it again gets it; the file no longer holds it.
    secrets.refuse = false;
    EXPECT_EQ(SaveRanchPassword(QStringLiteral("1111")), RanchPasswordKept::InKeyring);
    EXPECT_EQ(GetSetting(SettingsRoot::Product, section, key), KeyringPasswordMarker());

    // The keyring holds it but does not give it: the factory default, said so.
    secrets.values.clear();
    const RanchPasswordRead read = ReadRanchPassword();
    EXPECT_TRUE(read.keyringUnreadable);
    EXPECT_EQ(read.password, RanchFactoryPassword());
    SetSecretStore(nullptr);
}
