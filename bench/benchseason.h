#pragma once

// The program folder of an import benchmark: a temporary home with a season
// file holding one fixed-probe profile, at a fixed moment after every reading.

#include <QDateTime>
#include <QString>

#include "clock.h"
#include "programfolder.h"
#include "schema.h"
#include "sqlitedb.h"

namespace tilmbench {

// Points the program and configuration folders at home. A benchmark that
// works in a program folder enters its own before it runs: the one that ran
// before it may have left these pointing at a folder that is gone.
inline void EnterBenchHome(const QString& home) {
    qputenv("TILMARVEX_HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit());
}

// Makes the folders and the season file; returns the season file's path.
inline QString MakeBenchSeason(const QString& home, qint64 profile) {
    EnterBenchHome(home);
    tilm::EnsureProgramFolders();
    tilm::SetNowForTesting(QDateTime(QDate(2035, 1, 1), QTime(0, 0)));
    const QString season = home + QStringLiteral("/2024.mdb");
    tilm::CreateTemplateDatabase(season);
    tilm::SqliteDb db;
    db.open(season);
    db.exec(QStringLiteral("INSERT INTO Profile (Profile_ID, Hardware_ID) VALUES (?1, 7)"),
            {profile});
    return season;
}

}  // namespace tilmbench
