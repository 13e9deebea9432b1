#include <gtest/gtest.h>

#include <QList>

#include <QFile>

#include "localsettings.h"
#include "memorysecrets.h"
#include "ranchlogs.h"
#include "ranchsettings.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(EchoMasker, MasksTheEchoAcrossChunksOnly) {
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QByteArray logged;
    } cases[] = {
        {"echo in one chunk", {"4821\r\n:/>"}, "****\r\n:/>"},
        {"echo split", {"48", "21\r\n", "4821"}, "****\r\n4821"},
        {"no echo", {"\r\nPASSWORD: 4821"}, "\r\nPASSWORD: 4821"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EchoMasker masker;
        masker.arm("4821");
        QByteArray logged;
        for (const QByteArray& chunk : c.chunks) logged += masker.apply(chunk);
        EXPECT_EQ(logged, c.logged);
    }
}

TEST(RanchLogs, OwnerOnlyAndPasswordMasked) {
    tilmtest::TestEnv env;
    RanchLogs logs;
    ASSERT_TRUE(logs.open(env.home()));
    logs.AppendC("****\r\n");
    logs.passwordSent(QStringLiteral("4821"));
    logs.AppendReceived("4821\r\n:/>");
    logs.close();
    logs.AppendA("not written");
    for (const char* name : {"LogfileCommAll.txt", "LogfileComm.txt", "LogfileMessages.txt"}) {
        const QString path = env.path(QString::fromLatin1(name));
        EXPECT_EQ(QFile::permissions(path) & 0x0077, 0) << name;  // nothing for group or others
        EXPECT_FALSE(ReadAll(path).contains("4821")) << name;
    }
    EXPECT_EQ(ReadAll(env.path(QStringLiteral("LogfileCommAll.txt"))), "****\r\n:/>\r\n");
    EXPECT_EQ(ReadAll(env.path(QStringLiteral("LogfileComm.txt"))), "****\r\n\r\n");
}

TEST(RanchSettings, PasswordInTheKeyringFactoryDefaultFromASetting) {
    tilmtest::TestEnv env;
    tilmtest::MemorySecrets secrets;
    SetSecretStore(&secrets);
    const QString section = QStringLiteral("Settings");
    EXPECT_EQ(ReadRanchPassword(), QString());
    SaveSetting(SettingsRoot::Product, section, QStringLiteral("RanchSystemFactoryPassword"),
                QStringLiteral("1357"));
    EXPECT_EQ(ReadRanchPassword(), QStringLiteral("1357"));

    // A password kept in plain text by an older version is still read.
    SaveSetting(SettingsRoot::Product, section, QStringLiteral("RanchSystemPassword"),
                QStringLiteral("2468"));
    EXPECT_EQ(ReadRanchPassword(), QStringLiteral("2468"));

    EXPECT_TRUE(SaveRanchPassword(QStringLiteral("9753")));
    EXPECT_EQ(GetSetting(SettingsRoot::Product, section, QStringLiteral("RanchSystemPassword")),
              KeyringPasswordMarker());
    EXPECT_EQ(ReadRanchPassword(), QStringLiteral("9753"));
    EXPECT_TRUE(SaveRanchPassword(QString()));  // an empty box keeps the factory default
    EXPECT_EQ(ReadRanchPassword(), QStringLiteral("1357"));

    secrets.refuse = true;
    EXPECT_FALSE(SaveRanchPassword(QStringLiteral("1111")));
    EXPECT_NE(GetSetting(SettingsRoot::Product, section, QStringLiteral("RanchSystemPassword")),
              QStringLiteral("1111"));
    SetSecretStore(nullptr);
}
