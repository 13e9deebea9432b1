#pragma once

// The telemetry server's files per profile: matching a listing to the
// season's profiles, the texts of the GPRS window's list and status bars,
// and the server the program talks to.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <vector>

namespace tilm {

// The telemetry server's address ("host" or "host:port"): the setting of
// Info > User Details (telemetryserver.h); the environment variable
// TILMARVEX_FTP_SERVER replaces it (for tests). Empty when none is set.
QString TelemetryServerHost();

// The files the server holds for one profile.
struct GPRSProfileFiles {
    qint32 ProfileID = 0;
    qint32 FileCount = 0;
    QStringList Files;  // in the order of the server's listing
};

struct ListingMatch {
    std::vector<GPRSProfileFiles> profiles;  // one per profile id, in the given order
    int skippedNames = 0;  // names that are not plain names (never used)
};

// Matches the listed names to the profiles. A name of 16 characters or fewer
// is passed over; a longer one belongs to the profile whose number is the
// text between its first character and its first "_" (leading zeros and
// blanks allowed: "G0017_..." and "G 17_..." both name 17). Names without
// such a number are passed over too. Names that are not plain names are
// skipped and counted.
ListingMatch MatchListingToProfiles(const QStringList& names, const QList<qint32>& profileIds);

// The list line of a profile: "17 * 2016/04/05 12:30" (the date of its first
// file, with the user's date and time separators), or the id followed by
// the no-files text.
QString ProfileLineText(const GPRSProfileFiles& entry);
// The date part of a file name: the 10 digits after its first "_", as
// "20yy/mm/dd hh:mm" with the given separators; empty when there are not 10.
QString FileNameDateText(const QString& fileName, QChar dateSeparator, QChar timeSeparator);

// 100 (n - 1) / k rounded to one decimal, in the user's number form
// without trailing zeros ("0", "50", "33,3").
QString FilePercentText(int n, int k);
// seconds / n rounded to one decimal, in the same form.
QString SecondsPerFileText(qint64 seconds, int n);

// The bookkeeping of a manual download: whether LastFTPDate and LastFTPTime
// take the end date and the present time of day. The end date must lie on
// or after the saved date and the time of day must be later than the saved
// time (time of day only).
bool TakesManualDownloadMoment(const QDate& to, const QTime& now, const QDate& lastDate,
                               const QTime& lastTime);

}  // namespace tilm
