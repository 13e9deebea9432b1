// What interrupted imports, merges and backups leave behind goes at the next
// start; nothing else does, whatever its name.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

#include "exchangefixture.h"
#include "filesystemfaults.h"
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

// A backup archive holding the season file at season, as its bytes.
QByteArray ArchiveOf(const QString& season, const QString& scratch) {
    EXPECT_TRUE(MakeZip(scratch, {{"2023.mdb", FileBytes(season)}}));
    const QByteArray archive = FileBytes(scratch);
    QFile::remove(scratch);
    return archive;
}

// A work folder of ours left behind by a run that was stopped.
QString leftWorkFolder(const QString& programFolder, WorkFolderKind kind) {
    WorkFolder work(programFolder, kind);
    EXPECT_TRUE(work.isValid()) << work.errorString().toStdString();
    work.setAutoRemove(false);
    return work.path();
}

TEST_F(EnvTest, InterruptedWorkLeavesNothingForGood) {
    ASSERT_TRUE(EnsureProgramFolders());
    const QString season = env.makeSeasonFile(QStringLiteral("2023.mdb"));
    const QByteArray copy = FileBytes(season);
    const QByteArray archive = ArchiveOf(season, env.path(QStringLiteral("zip.tvb")));

    // What our own interrupted work left, in its marked folders and under
    // its marked names.
    const QString extracted = leftWorkFolder(env.home(), WorkFolderKind::Extracted);
    const QString emptyExtracted = leftWorkFolder(env.home(), WorkFolderKind::Extracted);
    const QString merge = leftWorkFolder(env.home(), WorkFolderKind::Merge);
    const QString backup = leftWorkFolder(env.home(), WorkFolderKind::Backup);
    const QString withNotes = leftWorkFolder(env.home(), WorkFolderKind::Merge);
    const QString backupArchive =
        TemporaryNameBeside(env.path(QStringLiteral("Backup/2023 - 20240115 173005.tvb")));
    const std::vector<std::pair<QString, QByteArray>> gone = {
        {extracted + QStringLiteral("/2023.mdb"), copy},
        {extracted + QStringLiteral("/2023.mdb-journal"), copy},
        // Stopped before anything of the database was written.
        {emptyExtracted + QStringLiteral("/2024.MDB"), QByteArray()},
        {merge + QStringLiteral("/imported-copy.mdb"), copy},
        {merge + QStringLiteral("/imported-copy.mdb-journal"), copy},
        {withNotes + QStringLiteral("/imported-copy.mdb"), copy},
        {TemporaryNameBeside(merge + QStringLiteral("/imported-copy.mdb")), copy},
        {backup + QStringLiteral("/snapshot-0123456789abcdef"), copy},
        {backupArchive, archive},
        {backupArchive + QStringLiteral(".aB3dE9"), QByteArray()},
        {TemporaryNameBeside(env.path(QStringLiteral("2023.mdb"))), copy},
    };

    // Work folders of ours stopped as they were made, noted in the record
    // first: before their mark, or with their mark cut short. Nothing can be
    // in them yet.
    const QStringList madeOnly = {env.path(QStringLiteral("Extracted-Mde0n1")),
                                  env.path(QStringLiteral("Merge-Mde0n2")),
                                  env.path(QStringLiteral("Backup-Mde0n3"))};
    for (const QString& folder : madeOnly) {
        RecordTemporary(TemporaryKind::Folder, folder);
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    writeFile(madeOnly[1] + QStringLiteral("/.tilmarvex-work"), "");
    writeFile(madeOnly[2] + QStringLiteral("/.tilmarvex-work"), "Tilmarvex work fol");
    // Empty folders the farmer gave a work folder's name, or that a run of
    // an older version left unrecorded: they stay, whoever made them.
    const QStringList farmers = {env.path(QStringLiteral("Backup-202406")),
                                 env.path(QStringLiteral("Merge-photos")),
                                 env.path(QStringLiteral("Extracted-Notes1"))};
    for (const QString& folder : farmers) ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(farmers[2] + QStringLiteral("/.tilmarvex-work"), "Tilmarvex work");

    // A user's folders and files under the same names, what an older version
    // left unmarked, and what is not ours in a marked place: all stay.
    writeFile(env.path(QStringLiteral("Merge-Cut123/.tilmarvex-work")), "Tilmarvex work");
    const QString fakeMark = env.path(QStringLiteral("Merge-Fake12"));
    writeFile(fakeMark + QStringLiteral("/.tilmarvex-work"), "Tilmarvex work folder: Merge\nmine");
    const QString linkedMark = env.path(QStringLiteral("Backup-Link12"));
    ASSERT_TRUE(QDir().mkpath(linkedMark));
    ASSERT_TRUE(QFile::link(merge + QStringLiteral("/.tilmarvex-work"),
                            linkedMark + QStringLiteral("/.tilmarvex-work")));
    const QStringList kept = {
        QStringLiteral("Extracted-Season/2019.mdb"),
        QStringLiteral("Merge-Winter/imported-copy.mdb"),
        QStringLiteral("Backup-Xx11Yy/snapshot-0123456789abcdef"),
        QStringLiteral("Extracted-Ab12Cd/2023.mdb"),
        QStringLiteral("Merge-Q1w2E3/.imported-copy.mdb.00112233445566ff.part"),
        QStringLiteral("Backup/.2023.tvb.0123456789abcdef.part"),
        QStringLiteral(".2023.mdb.fedcba9876543210.part"),
        QStringLiteral("2023.mdb"),
        QStringLiteral("new2023.mdb"),
        QStringLiteral("Backup/2023 - 20240115 173005.tvb"),
        QStringLiteral("Backup/.2023.tvb.part"),
        QStringLiteral("Backup/20240115/101.csv"),
        QStringLiteral("Extracted/2023.mdb"),
        QStringLiteral("Other/.2023.mdb.tilmarvex-fedcba9876543210.part"),
        QDir(env.home()).relativeFilePath(withNotes + QStringLiteral("/notes.txt")),
        QStringLiteral("Merge-Fake12/imported-copy.mdb"),
        QStringLiteral("Merge-Cut123/imported-copy.mdb"),
        QStringLiteral("Backup-Link12/snapshot-0123456789abcdef"),
    };
    // Marked places whose content is not ours.
    const std::vector<std::pair<QString, QByteArray>> foreign = {
        {extracted + QStringLiteral("/farm.mdb"), "the farm's own notes, not a database"},
        {QFileInfo(backupArchive).absolutePath() +
             QStringLiteral("/.x.tvb.tilmarvex-00000000000000aa.part"),
         "notes"},
        {env.path(QStringLiteral(".2022.mdb.tilmarvex-00000000000000bb.part")), "notes"},
    };
    for (const auto& [path, content] : gone) writeFile(path, content);
    for (const QString& name : kept)
        if (!QFileInfo::exists(env.path(name))) writeFile(env.path(name), copy);
    for (const auto& [path, content] : foreign) writeFile(path, content);

    // Somewhere outside the program folder, reached through links.
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("2023.mdb")), copy);
    writeFile(outside.filePath(QStringLiteral("snapshot-0123456789abcdef")), copy);
    const QString linkedFolder = leftWorkFolder(env.home(), WorkFolderKind::Backup);
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("snapshot-0123456789abcdef")),
                            linkedFolder + QStringLiteral("/snapshot-0123456789abcdef")));
    ASSERT_TRUE(QFile::link(outside.path(), env.path(QStringLiteral("Extracted-Lk12Mn"))));

    RemoveInterruptedLeftovers(env.home());

    for (const auto& [path, content] : gone)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& folder : QStringList{emptyExtracted, merge, backup} + madeOnly)
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    for (const QString& folder : farmers)
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(farmers[2] + QStringLiteral("/.tilmarvex-work")));
    for (const QString& name : kept)
        EXPECT_EQ(FileBytes(env.path(name)), copy) << name.toStdString();
    for (const auto& [path, content] : foreign)
        EXPECT_EQ(FileBytes(path), content) << path.toStdString();
    // A marked folder that holds anything else stays, with its mark.
    for (const QString& folder : {extracted, withNotes, linkedFolder})
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/.tilmarvex-work")))
            << folder.toStdString();
    EXPECT_EQ(FileBytes(outside.filePath(QStringLiteral("2023.mdb"))), copy);
    EXPECT_EQ(FileBytes(outside.filePath(QStringLiteral("snapshot-0123456789abcdef"))), copy);
    EXPECT_TRUE(QFileInfo(linkedFolder + QStringLiteral("/snapshot-0123456789abcdef")).isSymLink());
    EXPECT_TRUE(QFileInfo(env.path(QStringLiteral("Extracted-Lk12Mn"))).isSymLink());
}

// The work folders the import, the merge and the backup make carry the mark,
// and go with everything in them when the work ends.
TEST_F(EnvTest, WorkFoldersAreMarkedAndGoWhenDone) {
    QString made;
    {
        const WorkFolder work(env.home(), WorkFolderKind::Extracted);
        ASSERT_TRUE(work.isValid());
        made = work.path();
        EXPECT_TRUE(QFileInfo(made).fileName().startsWith(QLatin1String("Extracted-")));
        EXPECT_EQ(FileBytes(made + QStringLiteral("/.tilmarvex-work")),
                  QByteArray("Tilmarvex work folder: Extracted\n"));
        writeFile(made + QStringLiteral("/2023.mdb"), "data");
    }
    EXPECT_FALSE(QFileInfo::exists(made));
    // A folder that cannot be made says why and leaves nothing.
    const WorkFolder nowhere(env.path(QStringLiteral("missing/folder")), WorkFolderKind::Merge);
    EXPECT_FALSE(nowhere.isValid());
    EXPECT_FALSE(nowhere.errorString().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("missing"))));
}

// A backup written to a folder the farmer chose, stopped before its rename:
// the archive under our temporary name, and the ZIP library's file it is
// written through, go at the next start because the record names them; what
// the record does not name, what is no archive, a link, and what a copy
// running on another computer is writing stay.
TEST_F(EnvTest, ABackupStoppedInAFolderTheFarmerChoseLeavesNothingThere) {
    ASSERT_TRUE(EnsureProgramFolders());
    const QString season = env.makeSeasonFile(QStringLiteral("2023.mdb"));
    const QByteArray archive = ArchiveOf(season, env.path(QStringLiteral("zip.tvb")));

    QTemporaryDir chosen;
    const QString ours = TemporaryNameBeside(chosen.filePath(QStringLiteral("2023.tvb")));
    const QString unwritten = TemporaryNameBeside(chosen.filePath(QStringLiteral("mine.tvb")));
    const std::vector<std::pair<QString, QByteArray>> gone = {
        {ours, archive},
        {ours + QStringLiteral(".aB3dE9"), archive},
        {unwritten + QStringLiteral(".Zz0Yy1"), QByteArray()},
    };
    const QString notes = TemporaryNameBeside(chosen.filePath(QStringLiteral("notes.tvb")));
    const QString unrecorded = TemporaryNameBeside(chosen.filePath(QStringLiteral("2022.tvb")));
    const QString linked = TemporaryNameBeside(chosen.filePath(QStringLiteral("2021.tvb")));
    const QString otherComputer = TemporaryNameBeside(chosen.filePath(QStringLiteral("2020.tvb")));
    const std::vector<std::pair<QString, QByteArray>> kept = {
        {notes, "the farm's notes"},
        {unrecorded, archive},
        {chosen.filePath(QStringLiteral("2023.tvb")), archive},
        {chosen.filePath(QStringLiteral("elsewhere.tvb")), archive},
        {otherComputer, archive},
    };
    for (const auto& [path, content] : gone) writeFile(path, content);
    for (const auto& [path, content] : kept) writeFile(path, content);
    ASSERT_TRUE(QFile::link(chosen.filePath(QStringLiteral("elsewhere.tvb")), linked));
    for (const QString& path : {ours, unwritten, notes, linked})
        RecordTemporary(TemporaryKind::Archive, path);
    // The record of a copy running on another computer that shares the
    // settings folder.
    const QString record = env.config() + QStringLiteral("/Tilmarvex/temporary-files.txt");
    {
        QFile f(record);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("archive\t4242\tfield-office-pc\t" + QUrl::toPercentEncoding(otherComputer) + "\n");
    }

    RemoveInterruptedLeftovers(env.home());

    for (const auto& [path, content] : gone)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const auto& [path, content] : kept)
        EXPECT_EQ(FileBytes(path), content) << path.toStdString();
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    // Only the other computer's entry is still recorded.
    EXPECT_EQ(FileBytes(record).count('\n'), 1);
    EXPECT_TRUE(FileBytes(record).contains("field-office-pc"));
}

// A backup stopped while it wrote to a USB stick, and a merge stopped in a
// program folder on it: a start while the stick is out (its folder gone with
// it) or write-protected cannot remove what they left, and keeps it in the
// record, start after start; the first start with the stick back, writable,
// removes it and only then takes it out of the record.
TEST_F(EnvTest, WhatAStopLeftOnAStickThatIsAwayGoesWhenItIsBack) {
    ASSERT_TRUE(EnsureProgramFolders());
    const QString season = env.makeSeasonFile(QStringLiteral("2023.mdb"));
    const QByteArray archive = ArchiveOf(season, env.path(QStringLiteral("zip.tvb")));
    const QString record = env.config() + QStringLiteral("/Tilmarvex/temporary-files.txt");
    const auto recorded = [&](const QString& path) {
        return FileBytes(record).contains(QUrl::toPercentEncoding(path));
    };

    QTemporaryDir media;
    struct Case {
        const char* name;
        bool writeProtected;  // else taken out
    };
    for (const Case& c : {Case{"taken out", false}, Case{"write-protected", true}}) {
        SCOPED_TRACE(c.name);
        const QString stick = media.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(stick));
        std::unique_ptr<SmallDisk> disk;
        if (c.writeProtected) {
            disk = std::make_unique<SmallDisk>(stick, 4 * 1024 * 1024);
            if (!disk->isMounted())
                GTEST_SKIP() << "a disk cannot be mounted here: " << disk->why().toStdString();
        }
        const QString atItsRoot = TemporaryNameBeside(stick + QStringLiteral("/2023.tvb"));
        const QString inAFolder = TemporaryNameBeside(stick + QStringLiteral("/Backups/2023.tvb"));
        const QString merge = leftWorkFolder(stick, WorkFolderKind::Merge);
        const QStringList files = {atItsRoot, atItsRoot + QStringLiteral(".aB3dE9"), inAFolder,
                                   merge + QStringLiteral("/imported-copy.mdb")};
        for (const QString& path : files)
            writeFile(path, path.endsWith(QLatin1String(".mdb")) ? FileBytes(season) : archive);
        for (const QString& path : {atItsRoot, inAFolder})
            RecordTemporary(TemporaryKind::Archive, path);
        const QStringList entries = {atItsRoot, inAFolder, merge};

        const QString away = media.filePath(QStringLiteral("elsewhere"));
        if (c.writeProtected)
            ASSERT_TRUE(disk->setReadOnly(true));
        else
            ASSERT_TRUE(QDir().rename(stick, away));
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            RemoveInterruptedLeftovers(env.home());
            for (const QString& path : entries) EXPECT_TRUE(recorded(path)) << path.toStdString();
        }
        if (c.writeProtected)
            ASSERT_TRUE(disk->setReadOnly(false));
        else
            ASSERT_TRUE(QDir().rename(away, stick));
        for (const QString& path : files)
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();

        RemoveInterruptedLeftovers(env.home());
        for (const QString& path : files)
            EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(merge));
        for (const QString& path : entries) EXPECT_FALSE(recorded(path)) << path.toStdString();
    }
}

}  // namespace
