/*
 * Test helpers that write probe kinds, cultivars with stages, blocks, profiles with their readings
 * tables, and readings straight into the open season file by SQL, plus a fixture for report window
 * tests. The fixture fixes the clock, opens a new season file, clears the window registry and old
 * messages, and seeds data through the shared connection, so tests add their own blocks and
 * profiles on top. Tear-down closes windows, clears the three replaceable report hooks and then
 * the connection.
 */
#pragma once

// Blocks, profiles, stages and readings written straight into a season file.

#include <QApplication>
#include <QString>
#include <QVariant>
#include <vector>

#include "clock.h"
#include "formregistry.h"
#include "frmreport.h"
#include "messages.h"
#include "moddb.h"
#include "schema.h"
#include "sqlitedb.h"
#include "testenv.h"

namespace reporttest {

// One CultiData row: the start date of a stage and its Full and Refill values.
struct Stage {
    QString start;  // YYYY-MM-DD
    double full;
    double refill;
};

struct Reading {
    QString date;
    QString time;
    std::vector<double> depths;  // Depth_1, Depth_2, ...
};

// A probe kind with sensors at the given depths (cm).
inline void addHardware(tilm::SqliteDb& db, int id, const std::vector<int>& depths) {
    // SenCount comes from the list's length, then each depth goes into SenDepth1, SenDepth2 and so
    // on, in list order.
    db.exec(QStringLiteral("INSERT INTO Hardware_Type (Hardware_ID, Hardware_Desc, SenCount) "
                           "VALUES (?1, 'test', ?2)"),
            {id, int(depths.size())});
    for (size_t k = 0; k < depths.size(); ++k)
        db.exec(QStringLiteral("UPDATE Hardware_Type SET SenDepth%1 = ?1 WHERE Hardware_ID = ?2")
                    .arg(k + 1),
                {depths[k], id});
}

inline void addCultivar(tilm::SqliteDb& db, int no, const QString& desc,
                        const std::vector<Stage>& stages) {
    db.exec(QStringLiteral("INSERT INTO Cultivar (Cultivar_No, Cultivar_Desc) VALUES (?1, ?2)"),
            {no, desc});
    // Each stage becomes its own CultiData row under the same cultivar number.
    for (const Stage& s : stages)
        db.exec(QStringLiteral("INSERT INTO CultiData (Cultivar_No, CultiData_Desc, "
                               "CultiData_Start, CultiData_Full, "
                               "CultiData_reFill) VALUES (?1, 'stage', ?2, ?3, ?4)"),
                {no, s.start, s.full, s.refill});
}

// irrId and scale may be null QVariants.
inline void addBlock(tilm::SqliteDb& db, qint64 id, const QString& desc, int cultivar,
                     const QVariant& irrId) {
    db.exec(QStringLiteral("INSERT INTO Block (Block_ID, Block_Desc, Cultivar_No, Irr_Reccom_ID) "
                           "VALUES (?1, ?2, ?3, ?4)"),
            {id, desc, cultivar, irrId});
}

// Defaults for one profile; rootDist needs at least ten values, because addProfile reads
// Root_Dist_1 to Root_Dist_10 from it.
struct ProfileSetup {
    qint64 id = 1;
    int hardware = 0;
    int senFact = 0;
    double uraw = 0, lraw = 0, rootUraw = 100, rootLraw = 0;
    QVariant scale = 100;
    std::vector<double> rootDist = std::vector<double>(10, 10.0);
};

inline void addProfile(tilm::SqliteDb& db, const ProfileSetup& p, qint64 block,
                       bool withTable = true) {
    db.exec(
        QStringLiteral(
            "INSERT INTO Profile (Profile_ID, senFact, Hardware_ID, Irr_Reccom_Scale, URAW, LRAW, "
            "ROOTURAW, ROOTLRAW) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
        {p.id, p.senFact, p.hardware, p.scale, p.uraw, p.lraw, p.rootUraw, p.rootLraw});
    for (int k = 0; k < 10; ++k)
        db.exec(
            QStringLiteral("UPDATE Profile SET Root_Dist_%1 = ?1 WHERE Profile_ID = ?2").arg(k + 1),
            {p.rootDist[k], p.id});
    db.exec(QStringLiteral("INSERT INTO Block_Profile (Block_ID, Profile_ID) VALUES (?1, ?2)"),
            {block, p.id});
    // With withTable false, the profile has no readings table.
    if (withTable) tilm::CreateReadingsTable(db, p.id);
}

inline void addReading(tilm::SqliteDb& db, qint64 profile, const Reading& r) {
    // The table name is built from the profile id and quoted with QuoteIdent, since SQL parameters
    // cannot stand for table names; only the values are bound.
    tilm::Statement st =
        db.prepare(QStringLiteral("INSERT INTO %1 (Reading_Date, Reading_Time) VALUES (?1, ?2)")
                       .arg(tilm::QuoteIdent(tilm::ReadingsTableName(profile))));
    st.bindText(1, r.date).bindText(2, r.time);
    st.exec();
    // The new row's ID, used below so that each depth is written into Depth_1, Depth_2 and so on
    // of that row only.
    const qint64 rowId = db.lastInsertId();
    for (size_t k = 0; k < r.depths.size(); ++k)
        db.exec(QStringLiteral("UPDATE %1 SET Depth_%2 = ?1 WHERE ID = ?2")
                    .arg(tilm::QuoteIdent(tilm::ReadingsTableName(profile)))
                    .arg(k + 1),
                {r.depths[k], rowId});
}

// A season file on 15 October 2024 with the probe kind 30 (one sensor at
// 10 cm) and the cultivar 5 "Vines" (Full 20 %, Refill 50 % from 1 July); the
// report window and its replaced dialogs are gone after each test.
class ReportFileTest : public tilmtest::EnvTest {
  protected:
    void SetUp() override {
        // The clock is fixed before anything opens, so code that asks for the current time sees
        // the same moment on every run.
        tilm::SetNowForTesting(QDateTime(QDate(2024, 10, 15), QTime(12, 0)));
        tilm::SetActiveDatabasePath(env.makeSeasonFile(QStringLiteral("2024.mdb")));
        tilm::OpenDatabaseConnection();
        tilm::ResetFormRegistry();
        tilm::TakeShownMessages();
        // Seeded after the connection opens, since the helpers write through DbConnection().
        addHardware(tilm::DbConnection(), 30, {10});
        addCultivar(tilm::DbConnection(), 5, QStringLiteral("Vines"), {{"2024-07-01", 20, 50}});
    }
    void TearDown() override {
        // Windows close first, and queued events run before the hooks are cleared and the
        // connection closes.
        tilm::UnloadAllChildWindows();
        QApplication::processEvents();
        // nullptr removes the colour, graph and picture hooks a test may have set, so none carries
        // over to the next test.
        tilm::SetReportColourChooser(nullptr);
        tilm::SetReportGraphOpener(nullptr);
        tilm::SetReportPictureChooser(nullptr);
        tilm::CloseDatabaseConnection();
        tilm::TakeShownMessages();
    }
    tilm::frmReport* openReport() {
        tilm::OpenReportWindow();
        // qobject_cast gives null if no window is registered as "Report" or if it is not a
        // frmReport.
        return qobject_cast<tilm::frmReport*>(tilm::FindChildWindow(QStringLiteral("Report")));
    }
    void closeReport() {
        tilm::UnloadChildWindow(QStringLiteral("Report"));
        // Lets events queued by the unload run before the test goes on.
        QApplication::processEvents();
    }
};

}  // namespace reporttest
