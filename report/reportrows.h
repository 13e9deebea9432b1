#pragma once

// The irrigation report's rows: for every block-profile link, the newest
// reading on or before a day, its Sum and Root depletion between the
// profile's refill lines, the cultivar stage's Full and Refill percentages
// and the recommended irrigation.

#include <QDate>
#include <QString>
#include <vector>

#include "sqlitedb.h"

namespace tilm {

struct ReportRow {
    qint64 ProfileID = 0;
    qint64 BlockID = 0;
    QString BlockDesc;
    qint64 CultivarNo = 0;
    QString CultivarDesc;
    double SumPct = 0;    // depletion of the Sum value, percent, two decimals
    double RootPct = 0;   // depletion of the Root value, percent, two decimals
    double Full = 0;      // the stage's U-Refill %
    double Refill = 0;    // the stage's L-Refill %
    QString SumRec;       // recommendation from SumPct, or "NA"
    QString RootRec;      // recommendation from RootPct, or "NA"
    QString Unit;         // Irr_Reccom_Unit of the block's unit
    QString RecDesc;      // Irr_Reccom_Desc of the block's unit ("NA" when the block has none)
    double Scale = 0;     // Irr_Reccom_Scale: amount per 100 points of depletion
    QString LastReading;  // date and time of the reading used, "" when none
    QString SortKey;      // written by SortReportRows
};

using ReportRows = std::vector<ReportRow>;

// One row per Block_Profile row, in the links' stored order, from the newest
// reading dated on or before today.
ReportRows ComputeReportRows(SqliteDb& db, const QDate& today);
// On the shared connection, for the program's today.
ReportRows ComputeReportRows();

// A number already rounded to at most two decimals as the user reads it:
// the locale's decimal symbol, no thousands separators, only the decimals it
// has, "0" for zero.
QString RecommendationNumberText(double value);
// The reading's date and time in the user's regional formats.
QString ReadingMomentText(const QDate& date, const QTime& time);

}  // namespace tilm
