#pragma once

// The Ranch Systems member of the readings import: the readings files that
// the data capture conversion writes in the data folder Rivasonde, one per
// profile, imported as they are listed (their real names, ".CSV" or ".csv").
// It keeps the engine's rules and adds no year correction and no automatic
// profile; a file of a profile that does not exist stays in the folder.

#include <QList>
#include <QSet>
#include <QString>

#include "downloadedfiles.h"
#include "sqlitedb.h"

namespace tilm {

// The member's differences from the engine.
struct ImportMember;
ImportMember RanchImportMember();

struct RanchBatch {
    bool ran = false;         // false: refused before it began
    bool batchError = false;  // some line was not readable
    QSet<qint64> imported;    // profiles whose file was imported to its end
    QString summary;          // the engine's summary lines (may be empty)
};

// Imports the ticked files from folder (listed by profile number);
// unreadable lines give one box at the end.
RanchBatch ImportRanchFiles(SqliteDb& db, const QString& folder,
                            const QList<DownloadedFile>& ticked);

}  // namespace tilm
