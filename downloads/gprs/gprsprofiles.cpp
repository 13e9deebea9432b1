/*
 * Matches the telemetry server's listed file names to profile ids and builds the texts the GPRS
 * window shows. These are each profile's list line, dated from its first file name, and
 * percentages and seconds per file rounded to tenths. A test decides whether a manual download
 * updates the saved moment. The server host is taken from the environment variable when it is set,
 * otherwise from the saved setting.
 */
#include "gprsprofiles.h"

#include <QLocale>
#include <limits>

#include "ftpsession.h"
#include "mlstrings.h"
#include "modgen.h"
#include "telemetryserver.h"

namespace tilm {

namespace {

// The first character of a format that is not a field letter.
QChar separatorOf(const QString& format, const QString& letters, QChar fallback) {
    // Spaces are passed over, so "dd.MM.yyyy" yields '.', while a format made only of letters and
    // spaces yields the fallback.
    for (QChar c : format)
        if (!letters.contains(c) && c != QLatin1Char(' ')) return c;
    return fallback;
}

QString tenthsText(qint64 tenths) {
    return ToLocalDecimal(double(tenths) / 10.0);
}

// The profile number of a listed name, -1 when it carries none.
qint64 profileNumberOf(const QString& name) {
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    // The number lies between the first character and "_", so "_" at index 0 or 1 leaves no
    // digits; "G17_..." gives underscore 3 and digits "17".
    if (underscore < 2) return -1;
    const QString digits = name.mid(1, underscore - 1).trimmed();
    if (digits.isEmpty()) return -1;
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
        value = value * 10 + (c.unicode() - '0');
        // Checked after each digit, so a number too large for a qint32 profile id is rejected
        // before it can grow further.
        if (value > std::numeric_limits<qint32>::max()) return -1;
    }
    return value;
}

}  // namespace

QString TelemetryServerHost() {
    const QString fromEnvironment = qEnvironmentVariable("TILMARVEX_FTP_SERVER").trimmed();
    return fromEnvironment.isEmpty() ? SavedTelemetryServer() : fromEnvironment;
}

ListingMatch MatchListingToProfiles(const QStringList& names, const QList<qint32>& profileIds) {
    ListingMatch match;
    match.profiles.reserve(size_t(profileIds.size()));
    for (qint32 id : profileIds) match.profiles.push_back({id, 0, {}});
    for (const QString& name : names) {
        if (!IsPlainServerName(name)) {
            ++match.skippedNames;
            continue;
        }
        // Short names are dropped without being counted, unlike names that are not plain.
        if (name.size() <= 16) continue;
        const qint64 number = profileNumberOf(name);
        if (number < 0) continue;  // a stray file: not one of a profile
        // Every entry is tested, so a profile id given twice receives the file in both of its
        // entries.
        for (GPRSProfileFiles& entry : match.profiles) {
            if (entry.ProfileID != number) continue;
            entry.Files << name;
            ++entry.FileCount;
        }
    }
    return match;
}

QString FileNameDateText(const QString& fileName, QChar dateSeparator, QChar timeSeparator) {
    const qsizetype underscore = fileName.indexOf(QLatin1Char('_'));
    if (underscore < 0) return QString();
    // Example: "G17_1604051230.dat" gives "1604051230", shown as "2016/04/05 12:30" with '/' and
    // ':'.
    const QString digits = fileName.mid(underscore + 1, 10);
    if (digits.size() != 10) return QString();
    for (QChar c : digits)
        if (!c.isDigit()) return QString();
    return QStringLiteral("20") + digits.mid(0, 2) + dateSeparator + digits.mid(2, 2) +
           dateSeparator + digits.mid(4, 2) + QLatin1Char(' ') + digits.mid(6, 2) + timeSeparator +
           digits.mid(8, 2);
}

QString ProfileLineText(const GPRSProfileFiles& entry) {
    const QString id = QString::number(entry.ProfileID);
    // Either a zero count or an empty file list gives the no-files text.
    if (entry.FileCount == 0 || entry.Files.isEmpty()) return id + LoadText(484);
    const QLocale locale;
    const QChar dateSeparator = separatorOf(locale.dateFormat(QLocale::ShortFormat),
                                            QStringLiteral("dMy"), QLatin1Char('/'));
    const QChar timeSeparator = separatorOf(locale.timeFormat(QLocale::ShortFormat),
                                            QStringLiteral("hHmsaAptP"), QLatin1Char(':'));
    return id + QStringLiteral(" * ") +
           FileNameDateText(entry.Files.first(), dateSeparator, timeSeparator);
}

QString FilePercentText(int n, int k) {
    if (k <= 0) return QStringLiteral("0");
    // Scaling by 1000 yields tenths of a percent: n = 2, k = 3 gives 1000 / 3 = 333.3, rounded to
    // 333, shown as "33.3" in the user's number form.
    return tenthsText(DivideHalfEven(qint64(1000) * (n - 1), k));
}

QString SecondsPerFileText(qint64 seconds, int n) {
    if (n <= 0) return QStringLiteral("0");
    // Scaling by 10 yields tenths of a second: seconds 10, n 3 gives 100 / 3 = 33.3, rounded to
    // 33, shown as "3.3".
    return tenthsText(DivideHalfEven(seconds * 10, n));
}

bool TakesManualDownloadMoment(const QDate& to, const QTime& now, const QDate& lastDate,
                               const QTime& lastTime) {
    const int nowSeconds = now.hour() * 3600 + now.minute() * 60 + now.second();
    const int lastSeconds = lastTime.hour() * 3600 + lastTime.minute() * 60 + lastTime.second();
    // Only clock times are compared, never full moments: last 2016/04/05 18:00, end 2016/04/06 and
    // now 09:00 give false although the day is later.
    return to >= lastDate && nowSeconds > lastSeconds;
}

}  // namespace tilm
