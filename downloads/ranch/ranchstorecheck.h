#pragma once

// Whether the season holds every reading of a Ranch unit's dump with the
// values the unit printed. The unit's DELETE deletes all it holds: it is
// offered only when nothing of the dump would be lost with it. A reading
// stored earlier with other values (a reading once stored wrong, or one the
// farmer corrected by hand) is named, never overwritten.

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include "readingsimport.h"
#include "sqlitedb.h"
#include "vdataconvert.h"

namespace tilm {

// A reading of the dump that the season does not hold as the unit printed it.
struct DumpReadingNotStored {
    qint64 profile = 0;
    QDate date;
    QTime time;
    StoredComparison values;  // Missing or Other
};

struct DumpStoreCheck {
    QList<DumpReadingNotStored> notAsPrinted;
    // Readings dated later than now: the import keeps them in the data
    // folder until their time has come; they are not lost by a clear.
    int laterThanNow = 0;
    bool allStored() const { return notAsPrinted.isEmpty(); }
};

// Compares each line of the dump with the season, in the values the unit
// printed (the slots the conversion filled; the others it wrote as 0).
DumpStoreCheck CheckDumpStored(SqliteDb& db, const QList<VdataWrittenLine>& lines);

// The farmer's text: how many readings are not stored as the unit gave them,
// then the first `named` of them, each with its stored and its unit's values
// where they differ, and the way on. Empty when all are stored.
QString NotStoredText(const DumpStoreCheck& check, int named = 5);
// Every reading of it, for the details of the message.
QString NotStoredDetails(const DumpStoreCheck& check);

}  // namespace tilm
