/*
 * Exercises the SqliteDb wrapper over season files. Opening refuses missing, empty, damaged,
 * foreign and newer files without changing them, and created files carry the application id and
 * private permissions. Statements bind values instead of splicing them into SQL, and column reads
 * agree on connections for shared or single threads. Readers hand out read-only connections but
 * are withheld during a transaction, during an unfinished statement, or after the file on disk was
 * replaced. Transactions roll back unless committed and can nest, and the schema helpers build
 * reading tables and the template's reference rows.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <optional>

#include "mlstrings.h"
#include "schema.h"
#include "sqlitedb.h"
#include "testenv.h"

using namespace tilm;
using tilmtest::EnvTest;

// Opening must not fall back to creating: a missing path throws DbError, and no file appears there
// afterward.
TEST_F(EnvTest, OpeningMissingFileIsAnErrorAndCreatesNothing) {
    SqliteDb db;
    const QString p = env.path(QStringLiteral("2024.mdb"));
    EXPECT_THROW(db.open(p), DbError);
    EXPECT_FALSE(QFileInfo::exists(p));
}

// A file of plain text throws and leaves the object closed, so a failed open leaves no half-open
// connection behind.
TEST_F(EnvTest, ForeignFileIsRefused) {
    const QString p = env.path(QStringLiteral("foreign.mdb"));
    {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a database at all, just text in a file");
    }
    SqliteDb db;
    EXPECT_THROW(db.open(p), DbError);
    EXPECT_FALSE(db.isOpen());
}

// Files that cannot be opened: the message names the file and says what is
// wrong with it.
TEST_F(EnvTest, RefusedFilesAreNamedWithTheirFault) {
    // The current language is fixed before any message is built, because the checks below match
    // message text.
    SetCurrentLanguage(7177);
    // A real season file with a readings table and pages is the source that the damaged cases are
    // cut from.
    const QString source = env.makeSeasonFile(QStringLiteral("source.mdb"));
    {
        SqliteDb db;
        db.open(source);
        CreateReadingsTable(db, 1);
    }
    tilmtest::AddPages(source, false);
    QFile src(source);
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    const QByteArray whole = src.readAll();
    QByteArray newer = whole;
    // Byte 63 is the low byte of SQLite's 4-byte big-endian user_version at header offset 60.
    // Setting it one past kSchemaVersion makes the file look as if a newer program wrote it.
    newer[63] = char(SqliteDb::kSchemaVersion + 1);  // user_version, big-endian
    struct Case {
        const char* name;
        QByteArray content;
        const char* says;
    };
    // Cutting at 60 bytes leaves the file shorter than SQLite's 100-byte header, while cutting in
    // half keeps the header but loses pages. Both must be reported as damaged.
    const std::vector<Case> cases = {
        {"empty", QByteArray(), "is empty"},
        {"cut in half", whole.left(whole.size() / 2), "is damaged"},
        {"cut inside the header", whole.left(60), "is damaged"},
        {"newer program", newer, "newer version"},
        {"text", QByteArray("this is not a database at all, just text in a file"),
         "not a Tilmarvex season database"},
    };
    for (const Case& c : cases) {
        const QString p = env.path(QStringLiteral("2024.mdb"));
        // The previous case's file is removed first, so each case starts from its own content
        // alone.
        QFile::remove(p);
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        // Both modes must refuse the file, so a read-only open is no more lenient than a
        // read-write one.
        for (const auto mode : {SqliteDb::Mode::ReadWrite, SqliteDb::Mode::ReadOnly}) {
            SqliteDb db;
            try {
                db.open(p, mode);
                // Reaching this line means open returned instead of throwing.
                ADD_FAILURE() << c.name << " was opened";
            } catch (const DbError& e) {
                // The message must name the path and carry the phrase for the fault, such as is
                // empty or newer version.
                EXPECT_TRUE(e.message().contains(p)) << c.name << ": " << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QLatin1String(c.says)))
                    << c.name << ": " << e.message().toStdString();
            }
            EXPECT_FALSE(db.isOpen()) << c.name;
        }
        // Nothing was written to the refused file.
        QFile back(p);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        // Reading the bytes back shows that neither open attempt changed the refused file.
        EXPECT_EQ(back.readAll(), c.content) << c.name;
    }
    // The source was only copied from, so its own schema version still equals kSchemaVersion.
    EXPECT_EQ(SqliteDb::FileSchemaVersion(source), SqliteDb::kSchemaVersion);
}

TEST_F(EnvTest, CreatedFilesArePrivateAndMarked) {
    const QString p = env.path(QStringLiteral("x.mdb"));
    SqliteDb db;
    db.create(p);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA application_id")).toInt(), SqliteDb::kApplicationId);
    EXPECT_EQ(QFileInfo(p).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    SqliteDb again;
    // create refuses a path that already exists instead of overwriting it.
    EXPECT_THROW(again.create(p), DbError);
}

TEST_F(EnvTest, BoundValuesNeverBecomeSql) {
    SqliteDb db;
    db.create(env.path(QStringLiteral("x.mdb")));
    db.exec(QStringLiteral("CREATE TABLE t (a TEXT, b REAL, c INTEGER)"));
    // The text looks like an injection, but bound as ?1 it is stored as plain text and the table
    // survives, as the SELECT below shows.
    const QString evil = QStringLiteral("x'); DROP TABLE t; --");
    db.exec(QStringLiteral("INSERT INTO t VALUES (?1, ?2, ?3)"), {evil, 2.5, QVariant()});
    Statement st = db.prepare(QStringLiteral("SELECT a, b, c FROM t"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.toText(0), evil);
    // Lookup by column name ignores case here: B finds column b.
    EXPECT_DOUBLE_EQ(st.value(QStringLiteral("B")).toDouble(), 2.5);
    // An empty QVariant binds as SQL NULL.
    EXPECT_TRUE(st.isNull(2));
    EXPECT_FALSE(st.step());
}

TEST_F(EnvTest, ColumnsReadOnceOnConnectionsForOneOrManyThreads) {
    const QString path = env.path(QStringLiteral("x.mdb"));
    {
        SqliteDb db;
        db.create(path);
        db.exec(QStringLiteral("CREATE TABLE t (n INTEGER, a TEXT, b REAL)"));
        db.exec(QStringLiteral("INSERT INTO t VALUES (1, NULL, NULL), (2, 'Août', 0), "
                               "(3, '', 2.5), (4, '7', '1.25')"));
    }
    // Each row pairs the expected REAL read (nullopt for NULL) with the expected UTF-8 bytes of
    // the text column and whether that column is NULL. Row 3 separates an empty string from NULL.
    const struct {
        std::optional<double> b;
        QByteArray a;
        bool aNull;
    } rows[] = {{std::nullopt, {}, true}, {0.0, "Ao\xc3\xbbt", false}, {2.5, "", false},
                {1.25, "7", false}};
    // The same reads run on a connection for shared threads and on one for a single thread, and
    // both must give the same results.
    for (const auto threads : {SqliteDb::Threads::Shared, SqliteDb::Threads::One}) {
        SCOPED_TRACE(int(threads));
        SqliteDb db;
        db.open(path, SqliteDb::Mode::ReadOnly, threads);
        Statement st = db.prepare(QStringLiteral("SELECT a, b FROM t ORDER BY n"));
        for (const auto& row : rows) {
            ASSERT_TRUE(st.step());
            // Row 4 stored '1.25' as text in a REAL column. SQLite's column affinity converts it
            // on insert, so toOptionalDouble gives 1.25.
            EXPECT_EQ(st.toOptionalDouble(1), row.b);
            EXPECT_EQ(st.textView(0).toByteArray(), row.a);
            // textView must report NULL for row 1 but not for row 3's empty text.
            EXPECT_EQ(st.textView(0).isNull(), row.aNull);
        }
        EXPECT_FALSE(st.step());
    }
}

// Readers: read-only connections to the file, kept and handed out again;
// none while the connection is inside a transaction (they would not see its
// changes) or part way through a statement, or once another file was put in
// its place.
TEST_F(EnvTest, ReadersReadTheSameFileOutsideTransactions) {
    const QString path = env.path(QStringLiteral("x.mdb"));
    SqliteDb db;
    db.create(path);
    db.exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (7)"));
    const std::vector<SqliteDb*> readers = db.readers(3);
    ASSERT_EQ(readers.size(), 3u);
    for (SqliteDb* r : readers) EXPECT_EQ(r->scalar(QStringLiteral("SELECT v FROM t")).toInt(), 7);
    // A later readers(2) returns the first two of the same connections instead of opening new
    // ones.
    EXPECT_EQ(db.readers(2), std::vector<SqliteDb*>(readers.begin(), readers.begin() + 2));
    // A reader is read-only, so a write through it throws.
    EXPECT_THROW(readers[0]->exec(QStringLiteral("INSERT INTO t VALUES (8)")), DbError);
    {
        Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO t VALUES (9)"));
        // While the insert of 9 is uncommitted, readers(1) comes back empty.
        EXPECT_TRUE(db.readers(1).empty());
        tx.commit();
    }
    // After the commit, an existing reader sees both 7 and 9, which sum to 16.
    EXPECT_EQ(readers[1]->scalar(QStringLiteral("SELECT SUM(v) FROM t")).toInt(), 16);
    {
        Statement st = db.prepare(QStringLiteral("SELECT v FROM t"));
        ASSERT_TRUE(st.step());
        // A statement that was stepped but not finished also blocks readers. Once st leaves scope,
        // a reader is handed out again.
        EXPECT_TRUE(db.readers(1).empty());
    }
    EXPECT_EQ(db.readers(1).size(), 1u);

    const QString other = env.path(QStringLiteral("y.mdb"));
    SqliteDb().create(other);
    db.close();
    db.open(path);
    // The file at path is swapped for the empty y.mdb while db stays open. Readers must then be
    // refused, yet db still sums 16 because its connection keeps the original file open.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    EXPECT_TRUE(db.readers(1).empty());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT SUM(v) FROM t")).toInt(), 16);
}

// The inner Transaction is destroyed without a commit, so only its insert of 2 is undone, the
// outer commit keeps 1, and group_concat gives 1.
TEST_F(EnvTest, TransactionRollsBackUnlessCommittedAndNests) {
    SqliteDb db;
    db.create(env.path(QStringLiteral("x.mdb")));
    db.exec(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    {
        Transaction outer(db);
        db.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        {
            Transaction inner(db);
            db.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
        }  // inner rolled back
        outer.commit();
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT group_concat(a) FROM t")).toString(),
              QStringLiteral("1"));
    {
        // This transaction is never committed, so the insert of 3 is undone, leaving a count of 1
        // and no transaction open afterward.
        Transaction t(db);
        db.exec(QStringLiteral("INSERT INTO t VALUES (3)"));
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(EnvTest, IntrospectionAddDropColumnAndAttach) {
    const QString p = env.path(QStringLiteral("a.mdb"));
    SqliteDb db;
    db.create(p);
    CreateReadingsTable(db, 101);
    EXPECT_TRUE(db.hasTable(QStringLiteral("data_prof_101")));
    // Table and column lookups ignore case: data_prof_101 and Data_Prof_101 both find the table
    // that CreateReadingsTable(db, 101) made.
    EXPECT_TRUE(db.hasColumn(QStringLiteral("Data_Prof_101"), QStringLiteral("rain_gauge")));
    bool unique = false, primary = false;
    // The scan must find a unique index on Reading_Date then Reading_Time, and a primary key on
    // ID.
    for (const IndexInfo& i : db.indexes(QStringLiteral("Data_Prof_101"))) {
        if (i.unique && i.columns == QStringList{"Reading_Date", "Reading_Time"}) unique = true;
        if (i.primary && i.columns == QStringList{"ID"}) primary = true;
    }
    EXPECT_TRUE(unique);
    EXPECT_TRUE(primary);
    db.exec(QStringLiteral("CREATE TABLE Percep (Percep_Date TEXT, Rain REAL)"));
    // PercepColumnName(3) gives Block_3. addColumn appends it as the last column, and dropColumn
    // removes it again.
    db.addColumn(QStringLiteral("Percep"), PercepColumnName(3), QStringLiteral("REAL"));
    EXPECT_EQ(db.columnNames(QStringLiteral("Percep")).last(), QStringLiteral("Block_3"));
    db.dropColumn(QStringLiteral("Percep"), PercepColumnName(3));
    EXPECT_FALSE(db.hasColumn(QStringLiteral("Percep"), QStringLiteral("Block_3")));

    // A path with a quote in it is bound, not spliced into the statement.
    const QString other = env.path(QStringLiteral("o'ther.mdb"));
    { SqliteDb o; o.create(other); o.exec(QStringLiteral("CREATE TABLE x (v INTEGER)")); }
    // Attaching under the alias src lets queries name the other file's tables as src.x. The fresh
    // table has no rows.
    db.attach(other, QStringLiteral("src"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM src.x")).toInt(), 0);
    db.detach(QStringLiteral("src"));
}

TEST_F(EnvTest, ReadingsTableRejectsDuplicateMomentsAndOddNames) {
    SqliteDb db;
    db.create(env.path(QStringLiteral("a.mdb")));
    CreateReadingsTable(db, 7);
    const QString ins = QStringLiteral(
        "INSERT INTO Data_Prof_7 (Reading_Date, Reading_Time) VALUES (?1, ?2)");
    db.exec(ins, {QStringLiteral("2024-08-01"), QStringLiteral("10:00:00")});
    // The unique index on date and time makes a second reading at the same moment throw.
    EXPECT_THROW(db.exec(ins, {QStringLiteral("2024-08-01"), QStringLiteral("10:00:00")}), DbError);
    // A table name that is not a plain identifier must be refused instead of being built into the
    // statement.
    EXPECT_THROW(CreateReadingsTableNamed(db, QStringLiteral("Data_Prof_1; DROP TABLE x")), DbError);
}

TEST(Schema, TemplateHoldsEveryTableAndReferenceRows) {
    SqliteDb db;
    db.open(tilmtest::BuiltTemplatePath(), SqliteDb::Mode::ReadOnly);
    for (const QString& t : SeasonTableNames()) EXPECT_TRUE(db.hasTable(t)) << t.toStdString();
    // The built template must hold every table that SeasonTableNames lists, reference rows with
    // ids 1 to 8 and 1 to 4, a DEFAULT cultivar 1 with 12 CultiData rows, an empty Data_Prof_Def,
    // and the Metric setting 1.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM Hardware_Type WHERE Hardware_ID BETWEEN 1 AND 8")).toInt(), 8);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM Irr_Reccom WHERE Irr_Reccom_ID BETWEEN 1 AND 4")).toInt(), 4);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Cultivar_Desc FROM Cultivar WHERE Cultivar_No = 1")).toString(), QStringLiteral("DEFAULT"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CultiData WHERE Cultivar_No = 1")).toInt(), 12);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM Data_Prof_Def")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Value FROM Settings WHERE Setting = 'Metric'")).toString(), QStringLiteral("1"));
    const QStringList cols = db.columnNames(QStringLiteral("Percep"));
    // Only the first two Percep columns are checked; any later columns are left unchecked.
    EXPECT_EQ(cols.mid(0, 2), (QStringList{"Percep_Date", "Rain"}));
}
