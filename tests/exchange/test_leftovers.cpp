// What interrupted imports, merges and backups leave behind goes at the next
// start; nothing else does.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "exchangefixture.h"
#include "leftovers.h"

using namespace tilm;
using namespace tilmtest;

namespace {

void writeFile(const QString& path, const QByteArray& content = "data") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

TEST_F(EnvTest, InterruptedWorkLeavesNothingForGood) {
    ASSERT_TRUE(EnsureProgramFolders());
    const QString season = env.makeSeasonFile(QStringLiteral("2023.mdb"));
    const QByteArray copy = FileBytes(season);
    // Somewhere outside the program folder, reached through links.
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("2023.mdb")), copy);
    writeFile(outside.filePath(QStringLiteral("snapshot-0123456789abcdef")), copy);

    const QStringList gone = {
        QStringLiteral("Extracted-Ab12Cd/2023.mdb"),
        QStringLiteral("Extracted-Ab12Cd/2023.mdb-journal"),
        QStringLiteral("Merge-Q1w2E3/imported-copy.mdb"),
        QStringLiteral("Merge-Q1w2E3/imported-copy.mdb-journal"),
        QStringLiteral("Merge-Q1w2E3/.imported-copy.mdb.00112233445566ff.part"),
        QStringLiteral("Backup-Zz99Yy/snapshot-0123456789abcdef"),
        QStringLiteral("Backup/.2023.tvb.0123456789abcdef.part"),
        QStringLiteral("Backup/.2023 - 20240115 173005.tvb.0123456789abcdef.part.aB3dE9"),
        QStringLiteral(".2023.mdb.fedcba9876543210.part"),
    };
    const QStringList kept = {
        QStringLiteral("2023.mdb"),
        QStringLiteral("new2023.mdb"),
        QStringLiteral("Backup/2023 - 20240115 173005.tvb"),
        QStringLiteral("Backup/.2023.tvb.part"),
        QStringLiteral("Backup/20240115/101.csv"),
        QStringLiteral("Extracted/2023.mdb"),
        QStringLiteral("Extracted-Ef34Gh/2023.mdb-notes.txt"),
        QStringLiteral("Merge-R5t6Y7/mine.mdb"),
        QStringLiteral("Backup-Xx11Yy/snapshot-notours"),
        QStringLiteral("Other/.2023.mdb.fedcba9876543210.part"),
    };
    for (const QString& name : gone + kept)
        if (!QFileInfo::exists(env.path(name))) writeFile(env.path(name), copy);
    // Links of these names go as links, or stay; what they point to stays.
    ASSERT_TRUE(QFile::link(outside.path(), env.path(QStringLiteral("Extracted-Lk12Mn"))));
    ASSERT_TRUE(QDir().mkpath(env.path(QStringLiteral("Backup-Lk34Op"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("snapshot-0123456789abcdef")),
                            env.path(QStringLiteral("Backup-Lk34Op/snapshot-0123456789abcdef"))));

    // Work folders named as the import, the merge and the backup name them.
    QStringList madeFolders;
    for (const auto& [stem, file] : {std::pair{"Extracted", "2024.mdb"},
                                     {"Merge", "imported-copy.mdb"},
                                     {"Backup", "snapshot-00000000000000ff"}}) {
        QTemporaryDir made(env.path(QString::fromLatin1(stem) + QStringLiteral("-XXXXXX")));
        ASSERT_TRUE(made.isValid());
        made.setAutoRemove(false);
        writeFile(made.filePath(QString::fromLatin1(file)), copy);
        madeFolders << made.path();
    }

    RemoveInterruptedLeftovers(env.home());

    for (const QString& name : gone)
        EXPECT_FALSE(QFileInfo::exists(env.path(name))) << name.toStdString();
    for (const char* folder : {"Extracted-Ab12Cd", "Merge-Q1w2E3", "Backup-Zz99Yy"})
        EXPECT_FALSE(QFileInfo::exists(env.path(QString::fromLatin1(folder)))) << folder;
    for (const QString& folder : madeFolders)
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    for (const QString& name : kept)
        EXPECT_EQ(FileBytes(env.path(name)), copy) << name.toStdString();
    EXPECT_EQ(FileBytes(outside.filePath(QStringLiteral("2023.mdb"))), copy);
    EXPECT_EQ(FileBytes(outside.filePath(QStringLiteral("snapshot-0123456789abcdef"))), copy);
    EXPECT_TRUE(
        QFileInfo(env.path(QStringLiteral("Backup-Lk34Op/snapshot-0123456789abcdef"))).isSymLink());
}

}  // namespace
