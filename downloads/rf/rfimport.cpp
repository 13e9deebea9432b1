/*
 * Supplies the RF hooks for the generic readings import and runs one import batch over the chosen
 * files. RfImportMember plugs profile creation (only when auto add is on) and the year correction
 * into an ImportMember. RunRfImport hands that member to ReadingsImport and imports each ticked
 * file in list order. It then gathers the profile ids whose file was imported to its end, the
 * batch's error flag, the low-battery text and the summary.
 */
#include "rfimport.h"

#include "clock.h"
#include "schema.h"

namespace tilm {

void CreateRfProfile(SqliteDb& db, qint64 profileId) {
    Transaction t(db);
    db.exec(QStringLiteral(
                "INSERT INTO Block (Block_Desc, Cultivar_No, Irr_Reccom_ID) VALUES (?1, 1, 1)"),
            {QString::number(profileId)});
    // Read straight after the Block insert, before any other insert can change the last id; the
    // link and the Percep column both use it.
    const qint64 blockId = db.lastInsertId();
    // An existing Block_Profile row for the profile is repointed to the new block; only when no
    // row was updated is a new link inserted.
    if (db.exec(QStringLiteral("UPDATE Block_Profile SET Block_ID = ?1 WHERE Profile_ID = ?2"),
                {blockId, profileId}) == 0)
        db.exec(QStringLiteral("INSERT INTO Block_Profile (Block_ID, Profile_ID) VALUES (?1, ?2)"),
                {blockId, profileId});
    db.exec(QStringLiteral(
                "INSERT INTO Profile (Profile_ID, Hardware_ID, AVEWeight) VALUES (?1, 7, 1)"),
            {profileId});
    // The table and the column are made only when absent, so creating a profile whose readings
    // table already exists does not fail here.
    if (!db.hasTable(ReadingsTableName(profileId))) CreateReadingsTable(db, profileId);
    if (!db.hasColumn(QStringLiteral("Percep"), PercepColumnName(blockId)))
        db.addColumn(QStringLiteral("Percep"), PercepColumnName(blockId), QStringLiteral("REAL"));
    t.commit();
}

LineStatus CorrectReadingYear(Reading& reading, const QDate& today) {
    if (reading.date.year() > 2015) return LineStatus::Reading;
    const int month = reading.date.month();
    // For example, a December reading imported in January of year Y gets Y−1. Any other month, or
    // a December reading imported in another month, gets Y.
    const int year = month == 12 && today.month() == 1 ? today.year() - 1 : today.year();
    const QDate rebuilt(year, month, reading.date.day());
    // Day 29 of month 2 rebuilt in a non-leap year is invalid; the reading keeps its old date and
    // the line is Unreadable.
    if (!rebuilt.isValid()) return LineStatus::Unreadable;
    reading.date = rebuilt;
    return LineStatus::Reading;
}

namespace {

bool autoAddProfile(SqliteDb& db, qint64 profileId) {
    // 0 stands for "no profile"; it is never made one.
    if (profileId <= 0) return false;
    CreateRfProfile(db, profileId);
    return true;
}

// The clock is read only for the readings that need the correction.
LineStatus correctYear(Reading& reading) {
    return reading.date.year() > 2015 ? LineStatus::Reading : CorrectReadingYear(reading, Today());
}

}  // namespace

ImportMember RfImportMember(bool autoAddProfiles) {
    return {
        // Without auto add, a file of an unknown profile fails with the
        // file-error box and stays in the data folder.
        .createProfile = autoAddProfiles ? autoAddProfile : nullptr,
        .keepFileOfMissingProfile = false,
        .adjustReading = correctYear,
        // A station may hold a corrected record: its other values are named.
        .nameOtherValuesKept = true,
    };
}

}  // namespace tilm

namespace tilm {

RfImportResult RunRfImport(SqliteDb& db, const QString& folder, const QList<RfImportFile>& ticked,
                           bool autoAddProfiles, bool ignoreBatteryWarnings) {
    RfImportResult result;
    ReadingsImport batch(db, RfImportMember(autoAddProfiles));
    // When the batch cannot begin, the result goes back with started false and no file is touched.
    if (!batch.beginBatch()) return result;
    result.started = true;
    QStringList items;
    for (const RfImportFile& f : ticked) {
        // Every ticked file's list text goes to the battery check, whether or not that file
        // imported.
        items << f.listText;
        const FileImportResult r =
            batch.ImportReadingsFile(folder + QLatin1Char('/') + f.fileName, f.listText);
        // Only a file that reached its end counts; a partly imported file leaves its profile out
        // of imported.
        if (r.outcome == FileImportResult::Outcome::Imported)
            result.imported.insert(ParseProfileId(f.listText));
    }
    result.batchError = batch.batchError();
    result.lowBattery = ListLowBatteryProfiles(db, items, ignoreBatteryWarnings);
    result.summary = batch.summaryText();
    return result;
}

}  // namespace tilm
