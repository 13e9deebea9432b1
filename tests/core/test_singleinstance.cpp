#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>

#include "programfolder.h"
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
    // The folders it made are the user's alone.
    for (const char* folder : {"Backup", "data", "data/Rivasonde"})
        EXPECT_EQ(QFileInfo(env.path(QString::fromLatin1(folder))).permissions().toInt() & 0x77, 0)
            << folder;
}

// Only a running copy keeps the program's lock; a lock file that names no
// running copy is taken over, and a folder where no lock can be written fails
// with a reason.
TEST_F(EnvTest, OnlyARunningCopyKeepsTheLock) {
    struct Case {
        const char* name;
        QByteArray content;  // of an existing lock file; null: held by a live QLockFile
        bool folderIsAFile;
        tilm::ProgramLock expected;
    } cases[] = {
        {"no lock file", QByteArray(), false, tilm::ProgramLock::Taken},
        {"empty lock file", QByteArray(""), false, tilm::ProgramLock::Taken},
        {"garbled lock file", QByteArray("garbage\n\x01\x02"), false, tilm::ProgramLock::Taken},
        {"copy that no longer runs",
         "999999999\ntilmarvex\n" + QSysInfo::machineHostName().toUtf8() + "\n", false,
         tilm::ProgramLock::Taken},
        {"folder that is a plain file", QByteArray(), true, tilm::ProgramLock::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = env.path(QString::fromLatin1(c.name).replace(' ', '_'));
        if (c.folderIsAFile) {
            QFile plain(folder);
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        const QString path = folder + QStringLiteral("/tilmarvex.lock");
        if (!c.content.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        QLockFile lock(path);
        QString reason;
        EXPECT_EQ(tilm::TakeProgramLock(lock, &reason), c.expected);
        EXPECT_EQ(reason.isEmpty(), c.expected != tilm::ProgramLock::Failed);
    }
    // A lock held by a running copy (here: this process) stays with it.
    QLockFile running(env.path(QStringLiteral("held.lock")));
    ASSERT_TRUE(running.tryLock(0));
    QLockFile second(env.path(QStringLiteral("held.lock")));
    QString reason;
    EXPECT_EQ(tilm::TakeProgramLock(second, &reason), tilm::ProgramLock::OtherInstance);
}
