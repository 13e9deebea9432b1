#pragma once

// The RF member of the readings import: the files the event download writes
// (one per profile in data/Rivasonde), with the automatic creation of a
// missing profile and the correction of readings whose year is 2015 or
// earlier (a station whose clock was never set).

#include <QDate>
#include <QList>
#include <QSet>

#include "readingsimport.h"

namespace tilm {

// Creates profile profileId with everything it needs: a block named after
// it (Cultivar_No 1, Irr_Reccom_ID 1), its Block_Profile link, the Profile
// row (Hardware_ID 7, AVEWeight 1, the rest the table's defaults), its
// readings table with the unique date-time index, and the block's
// irrigation column in Percep. In one transaction (nested in the file's).
void CreateRfProfile(SqliteDb& db, qint64 profileId);

// The year correction: a reading of 2015 or earlier takes the current year,
// or the previous one for a December reading imported in January. A
// rebuilt date that does not exist (29 February) gives Unreadable.
LineStatus CorrectReadingYear(Reading& reading, const QDate& today);

// The RF member; autoAddProfiles is the window's "Auto Add profiles" box.
ImportMember RfImportMember(bool autoAddProfiles);

}  // namespace tilm

namespace tilm {

// One RF import batch over the ticked files (list text = profile id, file
// name in folder). Shows the file-error boxes as the engine does.
struct RfImportResult {
    bool started = false;     // the batch folder could be made
    bool batchError = false;  // some line was not readable
    QString lowBattery;       // ListLowBatteryProfiles' text
    QString summary;          // the engine's summary lines
    QSet<qint64> imported;    // profiles whose file was imported to its end
};
struct RfImportFile {
    QString listText;
    QString fileName;
};
RfImportResult RunRfImport(SqliteDb& db, const QString& folder, const QList<RfImportFile>& ticked,
                           bool autoAddProfiles, bool ignoreBatteryWarnings);

}  // namespace tilm
