// A start-up that cannot make this season's file: it says why and what to
// do, and ends; once the user has done it, the next start goes through.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "clock.h"
#include "filesystemfaults.h"
#include "mditilmarvex.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "seasonholder.h"
#include "sqlitedb.h"
#include "testenv.h"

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
    void TearDown() override { CloseDatabaseConnection(); }

    // Starts the program as far as its season file; the messages it showed.
    QList<UserMessage> start(bool* started) {
        MDITilmarvex w;
        *started = w.DatabaseSettings();
        if (*started) w.close();
        return TakeShownMessages();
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

}  // namespace
