/*
 * Base fixture for the import tests. SetUp makes a season file, opens it in db, ensures the
 * program folders, pins now to 1 May 2024 12:00 and clears queued messages, so each test sees only
 * its own. Derived fixtures call ImportTest::SetUp first. The helpers add profiles, write files,
 * count rows, build 17-field lines and list backup folders.
 */
#pragma once

// A season file with profiles and readings files in the cable logger's data
// folder, at a fixed moment.

#include <QDir>
#include <QFile>

#include "clock.h"
#include "messages.h"
#include "programfolder.h"
#include "readingsimport.h"
#include "schema.h"
#include "sqlitedb.h"
#include "testenv.h"

namespace tilmtest {

class ImportTest : public EnvTest {
  protected:
    void SetUp() override {
        dbPath = env.makeSeasonFile(QStringLiteral("2024.mdb"));
        db.open(dbPath);
        ASSERT_TRUE(tilm::EnsureProgramFolders());
        tilm::SetNowForTesting(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
        tilm::TakeShownMessages();
    }

    // withTable false leaves a profile without a readings table, a case the imports must report.
    void addProfile(qint64 id, int hardware = 7, bool withTable = true) {
        db.exec(QStringLiteral("INSERT INTO Profile (Profile_ID, Hardware_ID) VALUES (?1, ?2)"),
                {id, hardware});
        if (withTable) tilm::CreateReadingsTable(db, id);
    }

    static QString dataFolder() { return tilm::RivasondeDataFolder(); }

    QString writeFile(const QString& name, const QByteArray& content,
                      const QString& folder = QString()) {
        // An empty folder means the logger data folder.
        const QString path = (folder.isEmpty() ? dataFolder() : folder) + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }

    qint64 rows(qint64 profile) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tilm::ReadingsTableName(profile))
            .toLongLong();
    }

    // A 17-field line at the given day and time of May 2024 (with CR LF).
    static QByteArray line(int day, const char* time, double batt = 3.9) {
        // line(5, "08:00") starts with "2024/05/05 08:00", with the day padded to two digits; batt
        // defaults to 3.9.
        return QByteArrayLiteral("\"2024/05/") + QByteArray::number(day).rightJustified(2, '0') +
               ' ' + time + ",101,10,20,30,40,50,60,15,16,17,18,19,20," + QByteArray::number(batt) +
               "\",0\",0\"\r\n";
    }

    static QStringList backupFolders() {
        return QDir(tilm::BackupFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString dbPath;
    tilm::SqliteDb db;
};

}  // namespace tilmtest
