/*
 * Helpers that write test rows straight into an open season database through SqliteDb::exec with
 * numbered parameters. Calls must come in order. AddBlock adds the Percep column that AddPercep
 * later writes. AddProfile creates the readings table that AddReading inserts into, and it refers
 * to a probe kind that AddHardware defines. Dates are stored as yyyy-MM-dd text and times as
 * HH:mm:ss text.
 */
#pragma once
// Blocks, profiles and readings written straight into a season file.
#include <QDate>
#include <QTime>
#include <vector>

#include "schema.h"
#include "sqlitedb.h"

namespace tilmtest {

// Besides the Block row, the block gets its own REAL column in Percep; the hasColumn check means
// the column is only added when it is absent.
inline void AddBlock(tilm::SqliteDb& db, qint64 blockId, const QString& name, qint64 cultivar = 0,
                     qint64 irrReccomId = 0) {
    db.exec(QStringLiteral("INSERT INTO Block (Block_ID, Block_Desc, Cultivar_No, Irr_Reccom_ID) "
                           "VALUES (?1, ?2, ?3, ?4)"),
            {blockId, name, cultivar, irrReccomId});
    const QString column = tilm::PercepColumnName(blockId);
    if (!db.hasColumn(QStringLiteral("Percep"), column))
        db.addColumn(QStringLiteral("Percep"), column, QStringLiteral("REAL"));
}

// A probe kind with the given sensor depths.
inline void AddHardware(tilm::SqliteDb& db, int hardwareId, const std::vector<int>& depths) {
    // INSERT OR REPLACE lets a test redefine a hardware id; SenCount is set from the number of
    // depths given.
    db.exec(QStringLiteral("INSERT OR REPLACE INTO Hardware_Type (Hardware_ID, Hardware_Desc, "
                           "SenCount) VALUES (?1, 'test', ?2)"),
            {hardwareId, int(depths.size())});
    // One UPDATE per sensor fills the 1-based SenDepthN columns; for {10, 20, 30} that is
    // SenDepth1..3 = 10, 20, 30.
    for (size_t k = 0; k < depths.size(); ++k)
        db.exec(QStringLiteral("UPDATE Hardware_Type SET SenDepth%1 = ?1 WHERE Hardware_ID = ?2")
                    .arg(k + 1),
                {depths[k], hardwareId});
}

inline void AddProfile(tilm::SqliteDb& db, qint64 blockId, qint64 profileId, int hardwareId,
                       int senFact = 0, const QString& aveWeight = QStringLiteral("1"),
                       double uraw = 0, double lraw = 0) {
    // AVEWeight is bound as text, while URAW and LRAW are bound as numbers.
    db.exec(QStringLiteral("INSERT INTO Profile (Profile_ID, senFact, Hardware_ID, AVEWeight, "
                           "URAW, LRAW) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
            {profileId, senFact, hardwareId, aveWeight, uraw, lraw});
    // The Block_Profile row ties the profile to its block, and the readings table is created only
    // after it.
    db.exec(QStringLiteral("INSERT INTO Block_Profile (Block_ID, Profile_ID) VALUES (?1, ?2)"),
            {blockId, profileId});
    tilm::CreateReadingsTable(db, profileId);
}

inline void AddReading(tilm::SqliteDb& db, qint64 profileId, const QDate& date, const QTime& time,
                       const std::vector<double>& depths, double tempSensor = 0,
                       double rainGauge = 0) {
    // The four fixed columns take placeholders ?1..?4, so depth values start at ?5.
    QString cols = QStringLiteral("Reading_Date, Reading_Time, Temp_Sensor, Rain_Gauge");
    QString vals = QStringLiteral("?1, ?2, ?3, ?4");
    tilm::Params p{date.toString(QStringLiteral("yyyy-MM-dd")),
                   time.toString(QStringLiteral("HH:mm:ss")), tempSensor, rainGauge};
    // Depth k goes to column Depth_{k+1} at placeholder ?{k+5}; three depths give Depth_1..3 bound
    // to ?5..?7, in the order the vector lists them.
    for (size_t k = 0; k < depths.size(); ++k) {
        cols += QStringLiteral(", Depth_%1").arg(k + 1);
        vals += QStringLiteral(", ?%1").arg(k + 5);
        p.push_back(depths[k]);
    }
    // The table name is built from the profile id, so it is quoted as an identifier rather than
    // bound.
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(tilm::QuoteIdent(tilm::ReadingsTableName(profileId)), cols, vals),
            p);
}

// Upserts on Percep_Date: a second call for the same date overwrites Rain and this block's column,
// and leaves other blocks' columns as they were.
inline void AddPercep(tilm::SqliteDb& db, qint64 blockId, const QDate& date, QVariant rain,
                      QVariant irrigation) {
    const QString column = tilm::QuoteIdent(tilm::PercepColumnName(blockId));
    db.exec(QStringLiteral("INSERT INTO Percep (Percep_Date, Rain, %1) VALUES (?1, ?2, ?3) "
                           "ON CONFLICT (Percep_Date) DO UPDATE SET Rain = excluded.Rain, "
                           "%1 = excluded.%1")
                .arg(column),
            {date.toString(QStringLiteral("yyyy-MM-dd")), rain, irrigation});
}

}  // namespace tilmtest
