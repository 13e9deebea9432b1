#include <gtest/gtest.h>

#include <QDir>
#include <QLockFile>
#include <QProcess>

#include "testenv.h"

using tilmtest::EnvTest;

// A second start while the program runs shows nothing, ends at once and
// changes no file or setting.
TEST_F(EnvTest, SecondInstanceEndsSilently) {
    QDir().mkpath(env.home());
    QLockFile running(env.path(QStringLiteral("tilmarvex.lock")));
    ASSERT_TRUE(running.tryLock(0));
    const QStringList before = QDir(env.home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QProcess second;
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.insert(QStringLiteral("TILMARVEX_HOME"), env.home());
    pe.insert(QStringLiteral("XDG_CONFIG_HOME"), env.config());
    pe.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(pe);
    second.start(QStringLiteral(TILMARVEX_EXECUTABLE), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QDir(env.config()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QStringList after = QDir(env.home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Only the program's folders may have been made; no season file, no template.
    for (const QString& name : after) EXPECT_FALSE(name.endsWith(QLatin1String(".mdb"))) << name.toStdString();
}
