/*
 * Provides the ReadingsTest fixture: each test gets a fresh season file and a fixed clock, and
 * TearDown resets the clock and the decimal symbol so they do not carry over into other tests. The
 * helpers insert a block with its Percep column, a profile with its link row and readings table,
 * single readings with predictable values, and a bulk season of quarter-hour readings, all through
 * plain SQL on the shared db connection. A test must add a block before its profiles and a profile
 * before its readings, because each helper relies on the rows and table the previous one created.
 * The count helper, the path and the open connection let tests check rows and open a second
 * connection.
 */
#pragma once

// A season file with one block, its profiles and readings, made with plain SQL.

#include <QDate>
#include <QTime>

#include "clock.h"
#include "modgen.h"
#include "schema.h"
#include "sqlitedb.h"
#include "testenv.h"

namespace tilmtest {

class ReadingsTest : public EnvTest {
  protected:
    // The fixed moment makes Today() and the age checks repeatable.
    void SetUp() override {
        path = env.makeSeasonFile(QStringLiteral("2024.mdb"));
        db.open(path);
        tilm::SetNowForTesting(QDateTime(QDate(2025, 3, 15), QTime(12, 0)));
    }
    void TearDown() override {
        tilm::SetNowForTesting(QDateTime());
        tilm::SetDecimalSymbol(QLatin1Char('.'));
    }

    // A block with a unit, and its Percep column.
    qint64 addBlock(const QString& name, qint64 unitId) {
        // The unit ID goes into Irr_Reccom_ID, which the rain-gauge tests vary from block to
        // block.
        db.exec(
            QStringLiteral(
                "INSERT INTO Block (Block_Desc, Cultivar_No, Irr_Reccom_ID) VALUES (?1, 1, ?2)"),
            {name, unitId});
        const qint64 id = db.lastInsertId();
        // Each block gets its own Percep column, named from the block's new ID.
        db.addColumn(QStringLiteral("Percep"), tilm::PercepColumnName(id), QStringLiteral("REAL"));
        return id;
    }
    // A profile of a block on a probe kind, with its readings table.
    void addProfile(qint64 blockId, qint64 profileId, qint64 hardwareId, int senFact = 0) {
        // senFact defaults to 0, which the grid shows as the depth factor.
        db.exec(QStringLiteral(
                    "INSERT INTO Profile (Profile_ID, senFact, Hardware_ID) VALUES (?1, ?2, ?3)"),
                {profileId, senFact, hardwareId});
        db.exec(QStringLiteral("INSERT INTO Block_Profile (Block_ID, Profile_ID) VALUES (?1, ?2)"),
                {blockId, profileId});
        // The readings table is created only after the profile and link rows exist.
        tilm::CreateReadingsTable(db, profileId);
    }
    // One reading: moisture d + k for sensor k, temperature 10 + k.
    qint64 addReading(qint64 profileId, const QDate& date, const QTime& time, double d = 20,
                      const QVariant& batt = 3.9, const QVariant& rain = 0) {
        // The table name is built with arg because it cannot be a bound parameter. Depth k is d +
        // k, temperatures are 11 to 16, Temp_Sensor is 7, and battery and rain are bound as given,
        // NULL included.
        db.exec(
            QStringLiteral(
                "INSERT INTO %1 (Reading_Date, Reading_Time, Depth_1, Depth_2, Depth_3, Depth_4, "
                "Depth_5, Depth_6, Temp_1, Temp_2, Temp_3, Temp_4, Temp_5, Temp_6, Batt_Voltage, "
                "Temp_Sensor, Rain_Gauge) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 11, 12, 13, 14, "
                "15, 16, ?9, 7, ?10)")
                .arg(tilm::ReadingsTableName(profileId)),
            {tilm::DbDate(date), tilm::DbTime(time), d + 1, d + 2, d + 3, d + 4, d + 5, d + 6, batt,
             rain});
        return db.lastInsertId();
    }
    // count readings every 15 minutes from start.
    void addSeason(qint64 profileId, const QDate& start, int count) {
        // There are 96 readings a day, since 96 × 900 s = 24 h. Depth_1 cycles through 20.0 + (i
        // mod 50) / 10, so i = 97 falls on the second day at 00:15 with Depth_1 = 24.7.
        tilm::Transaction t(db);
        tilm::Statement st = db.prepare(
            QStringLiteral(
                "INSERT INTO %1 (Reading_Date, Reading_Time, Depth_1, Depth_2, Depth_3, "
                "Depth_4, Depth_5, Depth_6, Temp_1, Batt_Voltage, Rain_Gauge) VALUES (?1, ?2, "
                "?3, ?3 + 1, ?3 + 2, ?3 + 3, ?3 + 4, ?3 + 5, 14.5, 3.9, 0)")
                .arg(tilm::ReadingsTableName(profileId)));
        for (int i = 0; i < count; ++i) {
            // The statement is reset before each row is bound and run again.
            st.reset();
            st.bindText(1, tilm::DbDate(start.addDays(i / 96)));
            st.bindText(2, tilm::DbTime(QTime(0, 0).addSecs((i % 96) * 900)));
            st.bindDouble(3, 20.0 + (i % 50) / 10.0);
            st.exec();
        }
        t.commit();
    }
    qint64 count(qint64 profileId) {
        return db
            .scalar(
                QStringLiteral("SELECT COUNT(*) FROM %1").arg(tilm::ReadingsTableName(profileId)))
            .toLongLong();
    }

    // Kept so a test can open a second connection to the same file.
    QString path;
    tilm::SqliteDb db;
};

}  // namespace tilmtest
