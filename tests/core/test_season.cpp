/*
 * Tests how the season database is chosen and prepared. A date gives the season's bounds. A file
 * name counts only in a set form. Each file's creation moment makes it a candidate for this season
 * (A) or the last one (B). A new file is made from the template when neither exists. Tests on real
 * files through EnvTest check several more things: making a file current restores missing settings
 * and lookup rows, normalising twice changes nothing more, compaction keeps the creation moment,
 * and an installed template is judged newer by schema version and then modification time.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "clock.h"
#include "dbsettings.h"
#include "filecreation.h"
#include "moddb.h"
#include "programfolder.h"
#include "season.h"
#include "testenv.h"

using namespace tilm;
using tilmtest::EnvTest;

namespace {
QDateTime at(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0)); }
}  // namespace

TEST(Season, Dates) {
    const SeasonDates oct = ComputeSeasonDates(QDate(2024, 10, 15));
    // A season runs from 1 July 00:00 to 30 June 00:00 of the next year, so mid-October 2024 falls
    // in the season starting 2024-07-01.
    EXPECT_EQ(oct.seasonStart, QDateTime(QDate(2024, 7, 1), QTime(0, 0)));
    EXPECT_EQ(oct.seasonEnd, QDateTime(QDate(2025, 6, 30), QTime(0, 0)));
    EXPECT_EQ(oct.previousSeasonStart, QDateTime(QDate(2023, 7, 1), QTime(0, 0)));
    // 30 June still belongs to the season that began the July before, and the next season starts
    // on 1 July.
    EXPECT_EQ(ComputeSeasonDates(QDate(2025, 6, 30)).seasonStart.date(), QDate(2024, 7, 1));
    EXPECT_EQ(ComputeSeasonDates(QDate(2025, 7, 1)).seasonStart.date(), QDate(2025, 7, 1));
}

TEST(Season, FileNames) {
    // Only a four-digit year followed by .mdb, in either case, names a season file.
    EXPECT_TRUE(IsSeasonDatabaseFileName(QStringLiteral("2024.mdb")));
    EXPECT_TRUE(IsSeasonDatabaseFileName(QStringLiteral("2024.MDB")));
    EXPECT_FALSE(IsSeasonDatabaseFileName(QStringLiteral("TilmDefDB.mdb")));
    EXPECT_FALSE(IsSeasonDatabaseFileName(QStringLiteral("backup.mdb")));
    EXPECT_FALSE(IsSeasonDatabaseFileName(QStringLiteral("20245.mdb")));
    EXPECT_FALSE(IsSeasonDatabaseFileName(QStringLiteral("2024.tvb")));
}

// The season rules on listings with known creation times.
TEST(Season, Candidates) {
    struct Case {
        const char* name;
        QDate today;
        std::vector<SeasonFileEntry> files;
        QString a, b;
    };
    const std::vector<Case> cases = {
        {"no files", QDate(2024, 10, 15), {}, "", ""},
        {"created this season", QDate(2025, 3, 1), {{"2024.mdb", at(2024, 10, 1)}}, "2024.mdb", ""},
        {"last season's year (rule B)", QDate(2025, 7, 1), {{"2024.mdb", at(2024, 10, 1)}}, "", "2024.mdb"},
        {"two seasons old", QDate(2026, 7, 10), {{"2024.mdb", at(2024, 10, 1)}}, "", ""},
        {"old name copied in this season", QDate(2024, 11, 1), {{"2019.mdb", at(2024, 9, 1)}}, "2019.mdb", ""},
        {"template and odd names never", QDate(2024, 11, 1),
         {{"TilmDefDB.mdb", at(2024, 9, 1)}, {"backup.mdb", at(2024, 9, 1)}, {"20245.mdb", at(2024, 9, 1)}}, "", ""},
        {"created on 30 June after the window", QDate(2025, 6, 30), {{"2024.mdb", QDateTime(QDate(2025, 6, 30), QTime(8, 0))}}, "", ""},
        {"later file replaces earlier", QDate(2024, 11, 1),
         {{"2020.mdb", at(2024, 8, 1)}, {"2024.mdb", at(2024, 8, 2)}}, "2024.mdb", ""},
    };
    for (const Case& c : cases) {
        // On 2025-06-30 the season ends at 00:00 that day, so a file created at 08:00 is past the
        // end and counts as neither. A 2019.mdb created in September 2024 is an A candidate
        // because A goes by creation moment, not by name. Of two A files, the one created later
        // wins.
        const SeasonCandidates got = FindSeasonCandidates(c.files, ComputeSeasonDates(c.today));
        EXPECT_EQ(got.candidateA, c.a) << c.name;
        EXPECT_EQ(got.candidateB, c.b) << c.name;
    }
}

TEST_F(EnvTest, NewSeasonFileIsMadeFromTheTemplate) {
    env.installTemplate();
    // With no candidates and the template present, a file named after the season's start year is
    // made, and the season start is set in shared state read through SeasonStart.
    const SeasonChoice c = ChooseSeasonDatabase(env.home(), QDate(2024, 10, 15));
    ASSERT_EQ(c.outcome, SeasonChoice::Outcome::Chosen);
    EXPECT_TRUE(c.created);
    EXPECT_EQ(c.path, env.path(QStringLiteral("2024.mdb")));
    EXPECT_TRUE(QFileInfo::exists(c.path));
    EXPECT_EQ(SeasonStart(), QDateTime(QDate(2024, 7, 1), QTime(0, 0)));
}

TEST_F(EnvTest, TemplateMissingWithoutCandidateA) {
    // Without the template and with no A candidate nothing can be made, so the choice reports this
    // instead of giving a path.
    const SeasonChoice c = ChooseSeasonDatabase(env.home(), QDate(2024, 10, 15));
    EXPECT_EQ(c.outcome, SeasonChoice::Outcome::TemplateMissing);
}

TEST_F(EnvTest, ExistingFileOfThisSeasonIsNeverOverwritten) {
    env.installTemplate();
    // 2025.mdb exists but was made before this season began (neither A nor B).
    const QString p = env.makeSeasonFile(QStringLiteral("2025.mdb"));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime(QDate(2025, 6, 30), QTime(8, 0)), QFileDevice::FileModificationTime);
    f.close();
    SqliteDb db;
    db.open(p);
    db.exec(QStringLiteral("INSERT INTO Block (Block_Desc) VALUES ('kept')"));
    db.close();
    // Choosing on 2 July 2025 would name 2025.mdb, which already exists. It is reused as it is:
    // created stays false and the inserted Block row survives.
    const SeasonChoice c = ChooseSeasonDatabase(env.home(), QDate(2025, 7, 2));
    ASSERT_EQ(c.outcome, SeasonChoice::Outcome::Chosen);
    EXPECT_EQ(c.path, p);
    EXPECT_FALSE(c.created);
    db.open(p);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM Block")).toInt(), 1);
}

TEST_F(EnvTest, MakeDatabaseCurrentLoadsDefaultsAndNormalises) {
    const QString p = env.makeSeasonFile(QStringLiteral("2024.mdb"));
    {
        SqliteDb db;
        db.open(p);
        // Removing both settings and changing three lookup rows sets up each repair the call below
        // must make.
        db.exec(QStringLiteral("DELETE FROM Settings WHERE Setting IN ('DefDaysBack', 'DefDownloadDevice')"));
        db.exec(QStringLiteral("UPDATE Irr_Reccom SET Irr_Reccom_Unit = 'l/h', Irr_Reccom_Desc = 'liters per hour' WHERE Irr_Reccom_ID = 2"));
        db.exec(QStringLiteral("DELETE FROM Irr_Reccom WHERE Irr_Reccom_Desc = 'inches'"));
        db.exec(QStringLiteral("UPDATE Hardware_Type SET Hardware_Desc = 'Riva Probe 40cm' WHERE Hardware_ID = 5"));
    }
    // Starting from 3 proves that DaysBack is reloaded as the default 7 and not left over.
    DaysBack = 3;
    MakeDatabaseCurrent(p);
    SqliteDb& db = DbConnection();
    EXPECT_EQ(DaysBack, 7);
    EXPECT_EQ(LastDownloadDevice, QString());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Value FROM Settings WHERE Setting = 'DefDaysBack'")).toString(), QStringLiteral("7"));
    // Row 2 returns to 'liters' with unit 'l', the deleted 'inches' row comes back with unit '"',
    // and hardware 5 gets its normalised description.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Irr_Reccom_Desc || '|' || Irr_Reccom_Unit FROM Irr_Reccom WHERE Irr_Reccom_ID = 2")).toString(), QStringLiteral("liters|l"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Irr_Reccom_Unit FROM Irr_Reccom WHERE Irr_Reccom_Desc = 'inches'")).toString(), QStringLiteral("\""));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Hardware_Desc FROM Hardware_Type WHERE Hardware_ID = 5")).toString(), QStringLiteral("Riva 40cm (16\")"));
    CloseDatabaseConnection();
}

TEST_F(EnvTest, NormalisationOfAFreshFileChangesNothingAndIsIdempotent) {
    const QString p = env.makeSeasonFile(QStringLiteral("2024.mdb"));
    SqliteDb db;
    db.open(p);
    // Joins every hardware description and every lookup ID, description and unit, so any change to
    // either table changes the string.
    auto snapshot = [&] {
        return db.scalar(QStringLiteral("SELECT group_concat(Hardware_Desc, '|') FROM Hardware_Type")).toString() +
               db.scalar(QStringLiteral("SELECT group_concat(Irr_Reccom_ID || Irr_Reccom_Desc || Irr_Reccom_Unit, '|') FROM Irr_Reccom")).toString();
    };
    const QString before = snapshot();
    NormaliseLookupTables(db);
    EXPECT_EQ(snapshot(), before);
    // A foreign description on row 1 must be put back, and a second pass must then find nothing
    // left to change.
    db.exec(QStringLiteral("UPDATE Hardware_Type SET Hardware_Desc = 'Zyvo 50cm' WHERE Hardware_ID = 1"));
    NormaliseLookupTables(db);
    const QString once = snapshot();
    NormaliseLookupTables(db);
    EXPECT_EQ(snapshot(), once);
    EXPECT_EQ(once, before);
}

TEST_F(EnvTest, MissingOrForeignFileIsNotMadeCurrent) {
    // A failed attempt must leave no new file and no open connection behind.
    EXPECT_THROW(MakeDatabaseCurrent(env.path(QStringLiteral("2031.mdb"))), DbError);
    EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("2031.mdb"))));
    EXPECT_FALSE(IsDatabaseConnectionOpen());
}

TEST_F(EnvTest, DaysBackRounding) {
    const QString p = env.makeSeasonFile(QStringLiteral("2024.mdb"));
    SqliteDb db;
    db.open(p);
    const std::vector<std::pair<QString, int>> cases = {
        {"7.5", 8}, {"8.5", 8}, {"abc", 0}, {"14", 14}, {"3days", 3}};
    // Half-way values go to the even day (7.5 → 8, 8.5 → 8). Text without a leading number gives
    // 0, and "3days" keeps its leading 3.
    for (const auto& [text, days] : cases) {
        db.exec(QStringLiteral("UPDATE Settings SET Value = ?1 WHERE Setting = 'DefDaysBack'"), {text});
        LoadSettingsTableValues(db);
        EXPECT_EQ(DaysBack, days) << text.toStdString();
    }
    DaysBack = 21;
    LastDownloadDevice = QStringLiteral("rivarf");
    SaveSettingsTableValues(db);
    DaysBack = 0;
    LoadSettingsTableValues(db);
    EXPECT_EQ(DaysBack, 21);
    EXPECT_EQ(LastDownloadDevice, QStringLiteral("rivarf"));
}

// Compaction rewrites a season file; the season rules still see the moment
// it was created, so an older season never passes for this one.
TEST_F(EnvTest, CompactedOlderSeasonIsNotTakenForThisSeason) {
    env.installTemplate();
    const QDate today = QDate::currentDate();
    const QDate twoSeasonsAgo = today.addYears(-2);
    // The fake clock puts the file's creation moment two seasons back, and the empty QDateTime
    // returns to the real clock.
    SetNowForTesting(QDateTime(twoSeasonsAgo, QTime(10, 0)));
    const SeasonChoice old = ChooseSeasonDatabase(env.home(), twoSeasonsAgo);
    SetNowForTesting(QDateTime());
    ASSERT_TRUE(old.created);
    tilmtest::AddPages(old.path);
    ASSERT_TRUE(CompactDatabase(old.path));
    // The compacted file is new to the file system, but not to the rules.
    EXPECT_EQ(FileCreationMoment(old.path).date(), twoSeasonsAgo);
    // A file two seasons old is neither A nor B, so a fresh file is created under another name.
    const SeasonChoice now = ChooseSeasonDatabase(env.home(), today);
    ASSERT_EQ(now.outcome, SeasonChoice::Outcome::Chosen);
    EXPECT_TRUE(now.created);
    EXPECT_NE(now.path, old.path);

    // A file copied into the folder this season still counts as this
    // season's (rule A): the copy is a new file.
    QFile::remove(now.path);
    const QString copied = env.path(QStringLiteral("2019.mdb"));
    // The copy gets a new creation moment in this season, so it becomes A despite its old year
    // name and is chosen without creating anything.
    ASSERT_TRUE(QFile::copy(old.path, copied));
    const SeasonChoice withCopy = ChooseSeasonDatabase(env.home(), today);
    EXPECT_EQ(withCopy.path, copied);
    EXPECT_FALSE(withCopy.created);
}

// The template in the program folder follows the installed one.
TEST_F(EnvTest, TemplateIsRefreshedWhenTheInstalledOneIsNewer) {
    const QString installed = env.path(QStringLiteral("installed.mdb"));
    const QString copy = env.installTemplate();
    ASSERT_TRUE(QFile::copy(tilmtest::BuiltTemplatePath(), installed));
    // The schema version stands in the header (user_version, big-endian).
    auto setVersion = [](const QString& path, int version) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // A SQLite header holds user_version at offset 60 as a four-byte big-endian integer, so
        // writing only the last byte sets small versions.
        f.seek(60);
        const char bytes[4] = {0, 0, 0, char(version)};
        f.write(bytes, 4);
    };
    auto setTime = [](const QString& path, const QDateTime& t) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(t, QFileDevice::FileModificationTime);
    };
    const QDateTime t0(QDate(2025, 1, 1), QTime(12, 0));
    struct Case {
        const char* name;
        int installedVersion;
        QDateTime installedTime;
        bool newer;
    };
    const std::vector<Case> cases = {
        {"same build", 1, t0, false},
        {"later build of the same version", 1, t0.addDays(3), true},
        {"higher version", 2, t0.addDays(-3), true},
        {"lower version", 0, t0.addDays(3), false},
    };
    // Both files are reset each round. A higher schema version wins whatever the times, and a
    // lower one loses even when later. At equal versions, only a later modification time makes the
    // installed template newer.
    for (const Case& c : cases) {
        setVersion(installed, c.installedVersion);
        setTime(installed, c.installedTime);
        setVersion(copy, 1);
        setTime(copy, t0);
        EXPECT_EQ(InstalledTemplateIsNewer(installed, copy), c.newer) << c.name;
    }
}
