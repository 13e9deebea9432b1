// A start-up that cannot make this season's file: it says why and what to
// do, and ends; once the user has done it, the next start goes through.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "clock.h"
#include "filesystemfaults.h"
#include "mditilmarvex.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "programfolder.h"
#include "seasonholder.h"
#include "sqlitedb.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::EnvTest;

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint64 inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// The season of a start on 1 August 2026.
class SeasonStartTest : public EnvTest {
  protected:
    void SetUp() override {
        SetNowForTesting(QDateTime(QDate(2026, 8, 1), QTime(9, 0)));
        season = env.path(QStringLiteral("2026.mdb"));
        TakeShownMessages();
    }
    void TearDown() override {
        CloseDatabaseConnection();
        SetInstalledTemplateForTesting(QString());
        qputenv("TILMARVEX_HOME", QFile::encodeName(env.home()));
    }

    // Starts the program as far as its season file; the messages it showed.
    QList<UserMessage> start(bool* started) {
        MDITilmarvex w;
        *started = w.DatabaseSettings();
        if (*started) w.close();
        return TakeShownMessages();
    }
    // The whole start as the program makes it: the program folder and its
    // lock first, then the season file.
    QList<UserMessage> fullStart(bool* started) {
        QLockFile lock(ProgramFolder() + QStringLiteral("/tilmarvex.lock"));
        const ProgramFolderStart folder = OpenProgramFolder(lock);
        if (folder.outcome == ProgramFolderStart::Outcome::Go) return start(started);
        *started = false;
        if (folder.outcome == ProgramFolderStart::Outcome::Refused)
            ShowUserMessage(MessageIcon::Critical, ProgramTitle(), folder.message);
        return TakeShownMessages();
    }
    // A program folder of its own at path, for a case that mounts a disk
    // there; fresh holds the template only, else the program's folders and
    // this season's file too.
    void makeProgramFolder(const QString& path, bool fresh) {
        qputenv("TILMARVEX_HOME", QFile::encodeName(path));
        ASSERT_TRUE(QFile::copy(tilmtest::BuiltTemplatePath(), TemplateDatabasePath()));
        QFile::setPermissions(TemplateDatabasePath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (fresh) return;
        ASSERT_TRUE(EnsureProgramFolders());
        ASSERT_TRUE(QFile::copy(TemplateDatabasePath(), path + QStringLiteral("/2026.mdb")));
    }
    // The start refused: one box, in French, saying expected; no file in the
    // program folder made or changed (the season byte for byte); and the
    // start after mend() goes through.
    void expectRefusedInFrench(const QString& folder, const QString& expected,
                               const std::function<void()>& mend) {
        const QStringList before = filesBelow(folder);
        const QByteArray seasonBefore = bytesOf(folder + QStringLiteral("/2026.mdb"));
        bool started = true;
        const auto shown = fullStart(&started);
        EXPECT_FALSE(started);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].icon, MessageIcon::Critical);
        EXPECT_EQ(shown[0].text.toStdString(), expected.toStdString());
        EXPECT_EQ(filesBelow(folder), before);
        EXPECT_EQ(bytesOf(folder + QStringLiteral("/2026.mdb")), seasonBefore);

        mend();
        EXPECT_TRUE(fullStart(&started).isEmpty());
        EXPECT_TRUE(started);
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/2026.mdb")));
        CloseDatabaseConnection();
    }
    // Every file below folder, with its size (the empty folders a start
    // makes are the program's own).
    static QStringList filesBelow(const QString& folder) {
        QStringList out;
        for (const QFileInfo& fi : QDir(folder).entryInfoList(
                 QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                 QDir::Name)) {
            if (fi.isDir() && !fi.isSymLink())
                for (const QString& sub : filesBelow(fi.absoluteFilePath()))
                    out << fi.fileName() + QLatin1Char('/') + sub;
            else
                out << fi.fileName() + QLatin1Char(' ') + QString::number(fi.size());
        }
        return out;
    }

    // A start that cannot make the season file: it says expected, once, and
    // ends.
    void expectRefusedStart(const QString& expected) {
        bool started = true;
        const auto shown = start(&started);
        EXPECT_FALSE(started);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].icon, MessageIcon::Critical);
        EXPECT_EQ(shown[0].text.toStdString(), expected.toStdString());
    }

    QString season;
};

// Another program's log lies where this season's file goes, and its index
// cannot be moved aside (the system refuses: an immutable file here, a file
// of another user in a shared folder alike). Every start says which file to
// move out of the program folder, and leaves the log where it was; once it is
// moved out, the start goes through and the log is kept aside.
TEST_F(SeasonStartTest, AStartBesideALogThatCannotBeMovedSaysWhichFileToMove) {
    env.installTemplate();
    ASSERT_TRUE(QFile::copy(env.installTemplate(), season));
    QFile::setPermissions(season, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        tilmtest::SeasonHolder other;
        ASSERT_TRUE(other.hold(tilmtest::SeasonHolder::Mode::Wal, season,
                               QStringLiteral("INSERT INTO Settings (Setting, Value) "
                                              "VALUES ('OtherProgram', '9')")));
        other.kill();
    }
    ASSERT_TRUE(QFile::remove(season));
    const QString wal = WalPath(season), shm = SharedMemoryPath(season);
    const QByteArray log = bytesOf(wal);
    const quint64 logInode = inodeOf(wal);
    ASSERT_FALSE(log.isEmpty());

    tilmtest::ImmutableFile stuck(shm);
    if (!stuck.isSet()) GTEST_SKIP() << "the immutable attribute needs root";
    const QString expected =
        LoadText(1798).arg(season) + QLatin1Char('\n') +
        LoadText(1906).arg(season, shm, QString::fromLocal8Bit(std::strerror(EPERM)), env.home()) +
        QLatin1Char(' ') + LoadText(1908);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        expectRefusedStart(expected);
        // Nothing was changed: the log is where it was, the same file.
        EXPECT_FALSE(QFileInfo::exists(season));
        EXPECT_EQ(inodeOf(wal), logInode);
        EXPECT_EQ(bytesOf(wal), log);
        EXPECT_EQ(QDir(env.home()).entryList({QStringLiteral("2026.mdb*")}, QDir::Files),
                  (QStringList{QStringLiteral("2026.mdb-shm"), QStringLiteral("2026.mdb-wal")}));
    }

    // The user moves the index out of the program folder, as told.
    stuck.clear();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::rename(shm, elsewhere.filePath(QStringLiteral("2026.mdb-shm"))));
    bool started = false;
    const auto shown = start(&started);
    EXPECT_TRUE(started);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
    const QStringList kept =
        QDir(env.home()).entryList({QStringLiteral("2026.mdb-wal.*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(bytesOf(env.path(kept[0])), log);
    // One short notice: the folder once, the kept file by its name, whose it
    // is and what may be done with it.
    const QString notice = shown[0].text;
    EXPECT_EQ(notice.count(env.home()), 1) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QLatin1Char('\n') + QStringLiteral("    ") + kept[0]))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(LoadText(2412))) << notice.toStdString();
    EXPECT_FALSE(notice.contains(LoadText(2413))) << notice.toStdString();
    EXPECT_TRUE(QFileInfo::exists(season));
}

// The disk that holds the program folder is full: every start says so and
// to free space, and leaves nothing half made; once space is free, the
// start goes through.
TEST_F(SeasonStartTest, AStartOnAFullDiskSaysToFreeSpace) {
    tilmtest::SmallDisk disk(env.home(), 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "a small disk cannot be mounted here: " << disk.why().toStdString();
    env.installTemplate();
    ASSERT_TRUE(disk.fill(16 * 1024));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        expectRefusedStart(LoadText(1798).arg(season) + QLatin1Char('\n') +
                           LoadText(1909).arg(season));
        EXPECT_TRUE(QDir(env.home()).entryList({QStringLiteral("2026.mdb*")}).isEmpty());
    }

    disk.freeSpace();
    bool started = false;
    EXPECT_TRUE(start(&started).isEmpty());
    EXPECT_TRUE(started);
    EXPECT_TRUE(QFileInfo::exists(season));
}

// A program folder the system will not let be written, a read-only one or
// one that takes new files but lets none be renamed or removed (append-only),
// fresh or used: the start says, in the farmer's language, what the folder
// refuses and what to do, and leaves the folder as it was; once that is
// done, the start goes through.
TEST_F(SeasonStartTest, AFolderThatRefusesSaysWhatItRefusesAndWhatToDo) {
    SaveSetting(SettingsRoot::Executable, QStringLiteral("MultiLang"), QStringLiteral("LangId"),
                QString::number(kLangFrench));
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "fresh" : "used");
        {
            SCOPED_TRACE("read-only");
            const QString folder =
                env.path(fresh ? QStringLiteral("ro-fresh") : QStringLiteral("ro-used"));
            ASSERT_TRUE(QDir().mkpath(folder));
            tilmtest::SmallDisk disk(folder, 4 * 1024 * 1024);
            if (!disk.isMounted())
                GTEST_SKIP() << "a disk cannot be mounted here: " << disk.why().toStdString();
            ASSERT_NO_FATAL_FAILURE(makeProgramFolder(folder, fresh));
            ASSERT_TRUE(disk.setReadOnly(true));
            SetCurrentLanguage(kLangFrench);
            const QString expected =
                LoadText(1941).arg(folder, QString::fromLocal8Bit(std::strerror(EROFS)));
            SetCurrentLanguage(kLangEnglish);
            expectRefusedInFrench(folder, expected, [&] { ASSERT_TRUE(disk.setReadOnly(false)); });
        }
        {
            SCOPED_TRACE("append-only");
            const QString folder =
                env.path(fresh ? QStringLiteral("ao-fresh") : QStringLiteral("ao-used"));
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_NO_FATAL_FAILURE(makeProgramFolder(folder, fresh));
            auto appendOnly = std::make_unique<tilmtest::AppendOnlyFolder>(folder);
            if (!appendOnly->isSet()) GTEST_SKIP() << "the append-only attribute needs root";
            SetCurrentLanguage(kLangFrench);
            const QString expected = LoadText(1942).arg(folder);
            SetCurrentLanguage(kLangEnglish);
            expectRefusedInFrench(folder, expected, [&] { appendOnly.reset(); });
        }
    }
}

// A disk filled to its last block, less than 4 KiB free: the start, with a
// fresh or a used program folder, says the disk is full and to free space,
// in the farmer's language, and leaves the season as it was; once space is
// free, the start goes through.
TEST_F(SeasonStartTest, AStartOnADiskFullToItsLastBlockSaysToFreeSpace) {
    SaveSetting(SettingsRoot::Executable, QStringLiteral("MultiLang"), QStringLiteral("LangId"),
                QString::number(kLangFrench));
    for (const bool fresh : {true, false}) {
        for (const int kib : {0, 1, 2, 3}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 KiB free")
                             .arg(fresh ? QStringLiteral("fresh") : QStringLiteral("used"))
                             .arg(kib)
                             .toStdString());
            const QString folder =
                env.path(QStringLiteral("full-%1-%2").arg(fresh ? 1 : 0).arg(kib));
            ASSERT_TRUE(QDir().mkpath(folder));
            tilmtest::SmallDisk disk(folder, 1024 * 1024);
            if (!disk.isMounted())
                GTEST_SKIP() << "a small disk cannot be mounted here: " << disk.why().toStdString();
            ASSERT_NO_FATAL_FAILURE(makeProgramFolder(folder, fresh));
            ASSERT_TRUE(disk.fill(kib * 1024));
            SetCurrentLanguage(kLangFrench);
            const QString expected = LoadText(1943).arg(folder) + QLatin1Char('\n') +
                                     LoadText(1909).arg(folder + QStringLiteral("/tilmarvex.lock"));
            SetCurrentLanguage(kLangEnglish);
            expectRefusedInFrench(folder, expected, [&] { disk.freeSpace(); });
        }
    }
}

// A lock file that no copy running on this computer holds, and that cannot
// simply be replaced: the lock of a copy that ended without removing it, in
// a folder that has since become read-only (a disk the system remounted
// read-only, a USB stick's write switch) or made immutable; an empty
// immutable lock; the lock of a copy on another computer. Every start says,
// in the farmer's language, which lock file holds the folder, the system's
// reason or the other computer and since when, and what to do; once that is
// done, the start goes through. A copy running on this computer still ends
// the start without a word.
TEST_F(SeasonStartTest, ALockNoCopyHereHoldsIsNamedWithWhatToDo) {
    SaveSetting(SettingsRoot::Executable, QStringLiteral("MultiLang"), QStringLiteral("LangId"),
                QString::number(kLangFrench));
    const QByteArray ended = "999999999\ntilmarvex\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    const QByteArray elsewhere = "4242\ntilmarvex\nfield-office-pc\n";
    const QDateTime since(QDate(2026, 7, 30), QTime(18, 45));
    enum class Fault { ReadOnlyDisk, Immutable, None };
    struct Case {
        const char* name;
        QByteArray lock;
        Fault fault;
    };
    const Case cases[] = {
        {"ended copy, folder now read-only", ended, Fault::ReadOnlyDisk},
        {"ended copy, immutable lock", ended, Fault::Immutable},
        {"empty immutable lock", QByteArray(""), Fault::Immutable},
        {"copy on another computer", elsewhere, Fault::None},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = env.path(QStringLiteral("lock-%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        std::unique_ptr<tilmtest::SmallDisk> disk;
        if (c.fault == Fault::ReadOnlyDisk) {
            disk = std::make_unique<tilmtest::SmallDisk>(folder, 4 * 1024 * 1024);
            if (!disk->isMounted())
                GTEST_SKIP() << "a disk cannot be mounted here: " << disk->why().toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(makeProgramFolder(folder, false));
        const QString lockFile = folder + QStringLiteral("/tilmarvex.lock");
        {
            QFile f(lockFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.lock);
            ASSERT_TRUE(f.flush());
            ASSERT_TRUE(f.setFileTime(since, QFileDevice::FileModificationTime));
        }
        std::unique_ptr<tilmtest::ImmutableFile> stuck;
        SetCurrentLanguage(kLangFrench);
        QString expected;
        switch (c.fault) {
            case Fault::ReadOnlyDisk:
                ASSERT_TRUE(disk->setReadOnly(true));
                expected = LoadText(1911).arg(folder, lockFile,
                                              QString::fromLocal8Bit(std::strerror(EROFS)));
                break;
            case Fault::Immutable:
                stuck = std::make_unique<tilmtest::ImmutableFile>(lockFile);
                if (!stuck->isSet()) GTEST_SKIP() << "the immutable attribute needs root";
                expected = LoadText(1912).arg(lockFile, folder,
                                              QString::fromLocal8Bit(std::strerror(EPERM)));
                break;
            case Fault::None:
                expected = LoadText(1910).arg(folder, QStringLiteral("field-office-pc"),
                                              QStringLiteral("2026-07-30 18:45"), lockFile);
                break;
        }
        SetCurrentLanguage(kLangEnglish);
        // Not mended, the next start says the same.
        bool started = true;
        const auto shown = fullStart(&started);
        EXPECT_FALSE(started);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text.toStdString(), expected.toStdString());
        // What the box says to do.
        expectRefusedInFrench(folder, expected, [&] {
            switch (c.fault) {
                case Fault::ReadOnlyDisk:
                    ASSERT_TRUE(disk->setReadOnly(false));
                    break;
                case Fault::Immutable:
                    stuck->clear();
                    break;
                case Fault::None:
                    ASSERT_TRUE(QFile::remove(lockFile));
                    break;
            }
        });
        EXPECT_FALSE(QFileInfo::exists(lockFile));
    }

    // A copy that runs on this computer (here: this process) keeps the
    // folder, and the start ends without a word.
    const QString folder = env.path(QStringLiteral("running"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_NO_FATAL_FAILURE(makeProgramFolder(folder, false));
    QLockFile running(folder + QStringLiteral("/tilmarvex.lock"));
    ASSERT_TRUE(running.tryLock(0));
    bool started = true;
    EXPECT_TRUE(fullStart(&started).isEmpty());
    EXPECT_FALSE(started);
}

// A first start in an empty program folder on a disk with room for the lock
// but not for the copy of the template: the disk is full, said in the
// farmer's language, not that the template is missing; once space is free,
// the start goes through. The template's own box is for a template that is
// missing.
TEST_F(SeasonStartTest, AFirstStartWithoutRoomForTheTemplateSaysTheDiskIsFull) {
    SaveSetting(SettingsRoot::Executable, QStringLiteral("MultiLang"), QStringLiteral("LangId"),
                QString::number(kLangFrench));
    SetInstalledTemplateForTesting(tilmtest::BuiltTemplatePath());
    for (const int kib : {4, 8, 64}) {
        SCOPED_TRACE(QStringLiteral("%1 KiB free").arg(kib).toStdString());
        const QString folder = env.path(QStringLiteral("first-%1").arg(kib));
        ASSERT_TRUE(QDir().mkpath(folder));
        tilmtest::SmallDisk disk(folder, 1024 * 1024);
        if (!disk.isMounted())
            GTEST_SKIP() << "a small disk cannot be mounted here: " << disk.why().toStdString();
        qputenv("TILMARVEX_HOME", QFile::encodeName(folder));
        ASSERT_TRUE(disk.fill(kib * 1024));
        SetCurrentLanguage(kLangFrench);
        const QString expected = LoadText(1943).arg(folder) + QLatin1Char('\n') +
                                 LoadText(1909).arg(folder + QStringLiteral("/TilmDefDB.mdb"));
        SetCurrentLanguage(kLangEnglish);
        expectRefusedInFrench(folder, expected, [&] { disk.freeSpace(); });
    }

    SetInstalledTemplateForTesting(env.path(QStringLiteral("not-installed/TilmDefDB.mdb")));
    const QString folder = env.path(QStringLiteral("no-template"));
    qputenv("TILMARVEX_HOME", QFile::encodeName(folder));
    bool started = true;
    const auto shown = fullStart(&started);
    EXPECT_FALSE(started);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text,
              QStringLiteral("Could not locate the default database file! (TilmDefDB.mdb)"));
}

}  // namespace
