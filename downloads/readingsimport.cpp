#include "readingsimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "clock.h"
#include "joininglinereader.h"
#include "linebreakfilter.h"
#include "linereader.h"
#include "messages.h"
#include "mlstrings.h"
#include "modgen.h"
#include "programfolder.h"
#include "usersettings.h"

namespace tilm {

namespace {

const char* const kCrLf = "\r\n";

QString crlf() {
    return QString::fromLatin1(kCrLf);
}

void writeTwo(char* p, int v) {
    p[0] = char('0' + v / 10);
    p[1] = char('0' + v % 10);
}

// YYYY-MM-DD and HH:MM:SS, as DbDate and DbTime write them, without the
// detour through formatting.
QString dateText(const QDate& d) {
    char b[10];
    const int y = d.year();
    b[0] = char('0' + y / 1000 % 10);
    b[1] = char('0' + y / 100 % 10);
    writeTwo(b + 2, y % 100);
    b[4] = '-';
    writeTwo(b + 5, d.month());
    b[7] = '-';
    writeTwo(b + 8, d.day());
    return QString::fromLatin1(b, 10);
}

QString timeText(const QTime& t) {
    char b[8];
    writeTwo(b, t.hour());
    b[2] = ':';
    writeTwo(b + 3, t.minute());
    b[5] = ':';
    writeTwo(b + 6, t.second());
    return QString::fromLatin1(b, 8);
}

QString insertSql(const QString& table) {
    QString columns = QStringLiteral("Reading_Date, Reading_Time");
    QString values = QStringLiteral("?1, ?2");
    int n = 2;
    auto add = [&](const QString& column) {
        columns += QStringLiteral(", ") + column;
        values += QStringLiteral(", ?") + QString::number(++n);
    };
    for (int k = 1; k <= 10; ++k) add(QStringLiteral("Depth_%1").arg(k));
    for (int k = 1; k <= 10; ++k) add(QStringLiteral("Temp_%1").arg(k));
    add(QStringLiteral("Batt_Voltage"));
    add(QStringLiteral("Temp_Sensor"));
    add(QStringLiteral("Rain_Gauge"));
    return QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
        .arg(QuoteIdent(table), columns, values);
}

// The values of the reading stored for a date and time, in the order the
// insert binds them.
QString selectSql(const QString& table) {
    QStringList columns;
    for (int k = 1; k <= 10; ++k) columns << QStringLiteral("Depth_%1").arg(k);
    for (int k = 1; k <= 10; ++k) columns << QStringLiteral("Temp_%1").arg(k);
    columns << QStringLiteral("Batt_Voltage") << QStringLiteral("Temp_Sensor")
            << QStringLiteral("Rain_Gauge");
    return QStringLiteral("SELECT %1 FROM %2 WHERE Reading_Date = ?1 AND Reading_Time = ?2")
        .arg(columns.join(QStringLiteral(", ")), QuoteIdent(table));
}

// A reading's values as the insert binds them.
std::array<double, kImportColumns> importValues(const Reading& r, bool imperial) {
    std::array<double, kImportColumns> values{};
    size_t n = 0;
    for (double v : r.depth) values[n++] = v;
    for (double v : r.temp) values[n++] = imperial ? CelsiusToFahrenheit(v) : v;
    values[n++] = r.battery;
    values[n++] = r.tempSensor;
    values[n++] = r.rainGauge;
    return values;
}

bool sameValue(const std::optional<double>& stored, double given) {
    return stored && std::abs(*stored - given) <= 1e-9 * std::max(1.0, std::abs(given));
}

bool importsImperial() {
    return CelsiusToProgramUnits(0.0) != 0.0;
}

// The readings table must carry its unique date-time index: the duplicate
// test rests on it. A table made before the index existed gets it here.
void ensureDateTimeIndex(SqliteDb& db, const QString& table) {
    for (const IndexInfo& index : db.indexes(table)) {
        if (index.unique && index.columns.size() == 2 &&
            index.columns.at(0).compare(QLatin1String("Reading_Date"), Qt::CaseInsensitive) == 0 &&
            index.columns.at(1).compare(QLatin1String("Reading_Time"), Qt::CaseInsensitive) == 0)
            return;
    }
    db.exec(
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (Reading_Date, Reading_Time)")
            .arg(QuoteIdent(table + QStringLiteral("_DateTime")), QuoteIdent(table)));
}

// Copies source into folder under its own name, replacing a file of that
// name there: written to a temporary name first, then renamed.
bool copyIntoFolder(const QString& source, const QString& folder, QString& error) {
    const QString target = folder + QLatin1Char('/') + QFileInfo(source).fileName();
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(source, part)) {
        error = LoadText(1774).arg(folder);
        return false;
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) !=
        0) {
        QFile::remove(part);
        error = LoadText(1774).arg(folder);
        return false;
    }
    return true;
}

bool sameFile(const QString& a, const QString& b) {
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

}  // namespace

QString RivasondeDataFolder() {
    return DataFolder() + QStringLiteral("Rivasonde");
}

qint64 ParseProfileId(const QString& text) {
    return ParsePlainDigits(text, std::numeric_limits<qint32>::max(), 10);
}

QString CreateImportBackupFolder() {
    const QString backup = BackupFolder();
    QDir dir;
    if (!dir.mkpath(backup)) return QString();
    const QString day = Today().toString(QStringLiteral("yyMMdd"));
    // The batches of the day are named day + a number of at least three
    // digits; the next batch takes the highest number plus one.
    const QRegularExpression batchName(QStringLiteral("^%1(\\d{3,9})$").arg(day));
    qint64 last = 0;
    const QStringList names = QDir(backup).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const auto m = batchName.match(name);
        if (m.hasMatch()) last = std::max(last, m.captured(1).toLongLong());
    }
    for (qint64 k = last + 1; k < last + 1000; ++k) {
        const QString path =
            backup + QLatin1Char('/') + day + QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
        if (QDir().mkdir(path)) return path;  // fails when another batch took the name
        if (!QFileInfo(path).isDir()) return QString();
    }
    return QString();
}

QString FileErrorText(const QString& filePath, const QString& opening) {
    return (opening.isEmpty() ? QStringLiteral("There was an error in file ") : opening) +
           filePath + crlf() + QStringLiteral("Some records may have been imported!") + crlf() +
           crlf() + QStringLiteral("Please contact your Dealer!");
}

// ---------------------------------------------------------------- the import

struct ReadingsImport::FileContext {
    qint64 profileId = 0;
    Statement insert;
    // Lines that name their profile: the insert of each profile met, an
    // invalid statement for a profile that does not exist.
    std::unordered_map<qint64, Statement> targets;
    // The values stored for a date and time (the readings kept when a
    // reading of that time comes again with other values).
    Statement storedValues;
    bool imperial = false;
    QDate today;
    QTime now;
    // The date text of the last reading given to the insert: readings come
    // day by day.
    QDate lastDate;
    QString lastDateText;
    QString sourcePath;
    QString futureTarget;
    std::unique_ptr<QSaveFile> future;
    QString error;
    FileImportResult result;
};

ReadingsImport::ReadingsImport(SqliteDb& db, ImportMember member)
    : m_db(db), m_member(std::move(member)) {}

void ReadingsImport::tell(MessageIcon icon, const QString& title, const QString& text) {
    if (showMessage)
        showMessage(icon, title, text);
    else
        ShowUserMessage(icon, title, text);
}

bool ReadingsImport::beginBatch() {
    m_fileError = false;
    m_stored = m_duplicates = m_future = m_unreadable = 0;
    m_missingProfiles.clear();
    m_noProfileFiles.clear();
    m_noProfile = 0;
    m_failed.clear();
    m_otherValues.clear();
    m_storedFailedFiles.clear();
    m_batchFolder.clear();
    if (m_member.leaveFileInPlace) return true;
    m_batchFolder = CreateImportBackupFolder();
    if (m_batchFolder.isEmpty()) {
        tell(MessageIcon::Critical, ProgramTitle(), LoadText(1775).arg(BackupFolder()));
        return false;
    }
    return true;
}

FileImportResult ReadingsImport::failFile(const QString& filePath, const QString& reason,
                                          FileImportResult result, bool stored) {
    m_fileError = true;
    m_failed << filePath;
    if (stored) m_storedFailedFiles << filePath;
    result.outcome = FileImportResult::Outcome::Failed;
    result.error = reason;
    // Each file is one transaction: the box says what went wrong and what
    // became of this file, never that some of it may have been imported.
    QString text =
        (m_member.fileErrorOpening.isEmpty() ? QStringLiteral("There was an error in file ")
                                             : m_member.fileErrorOpening) +
        filePath;
    if (!reason.isEmpty()) text += crlf() + crlf() + reason;
    text += crlf() + crlf() + LoadText(stored ? 1701 : 1700) + crlf() + crlf() +
            QStringLiteral("Please contact your Dealer!");
    tell(MessageIcon::Information, QStringLiteral("Errors in file!"), text);
    return result;
}

FileImportResult ReadingsImport::ImportReadingsFile(const QString& batchFolder,
                                                    const QString& filePath,
                                                    const QString& profileId) {
    m_fileError = false;
    FileContext file;
    file.sourcePath = filePath;
    const bool keepFiles = m_member.leaveFileInPlace;
    if (batchFolder.isEmpty() && !keepFiles) return failFile(filePath, LoadText(1776), file.result);
    // A file imported again from the batch folder itself is its own backup.
    const bool inBatchFolder = !keepFiles && QFileInfo(filePath).absolutePath() ==
                                                 QFileInfo(batchFolder).absoluteFilePath();
    file.profileId = m_member.profilePerLine ? 0 : ParseProfileId(profileId);
    if (file.profileId < 0) return failFile(filePath, LoadText(1777).arg(profileId), file.result);

    // Only regular files: a link in the data folder is never followed.
    const QFileInfo info(filePath);
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return failFile(filePath, LoadText(1705).arg(info.fileName()), file.result);
    QFile in(filePath);
    if (!in.open(QIODevice::ReadOnly)) return failFile(filePath, LoadText(1778), file.result);

    const QString table = ReadingsTableName(file.profileId);
    QString backupCopy;  // this file's copy in the batch folder, once made
    try {
        Transaction transaction(m_db);

        // Members whose lines name their profile check each line's profile.
        const bool profileExists =
            m_member.profilePerLine ||
            m_db.scalar(QStringLiteral("SELECT 1 FROM Profile WHERE Profile_ID = ?1"),
                        {file.profileId})
                .isValid();
        if (!profileExists &&
            !(m_member.createProfile && m_member.createProfile(m_db, file.profileId))) {
            if (m_member.keepFileOfMissingProfile) {
                m_missingProfiles << filePath;
                file.result.outcome = FileImportResult::Outcome::ProfileMissing;
                return file.result;
            }
            return failFile(filePath, LoadText(1779).arg(file.profileId), file.result);
        }
        if (!m_member.profilePerLine && !m_db.hasTable(table))
            return failFile(filePath, LoadText(1780).arg(file.profileId), file.result);
        if (!m_member.profilePerLine) {
            ensureDateTimeIndex(m_db, table);
            file.insert = m_db.prepare(insertSql(table));
            if (m_member.nameOtherValuesKept) file.storedValues = m_db.prepare(selectSql(table));
        }
        file.imperial = importsImperial();
        const QDateTime now = Now();
        file.today = now.date();
        file.now = now.time();
        // Readings for later go back into the data folder: into the file
        // itself when it lies there, else into the profile's readings file.
        const QString dataFolder = RivasondeDataFolder();
        file.futureTarget =
            QFileInfo(filePath).absolutePath() == QFileInfo(dataFolder).absoluteFilePath()
                ? filePath
                : dataFolder + QLatin1Char('/') + QString::number(file.profileId) +
                      QStringLiteral(".csv");

        std::optional<LineBreakFilterDevice> filter;
        QIODevice* source = &in;
        if (m_member.filterLineBreaks) source = &filter.emplace(in);
        JoiningLineReader reader(*source, m_member.joinBelowFields, LineReader::kDefaultMaxLine,
                                 m_member.recordEnd);
        LineReader::Line line;
        while (reader.next(line)) {
            if (progress) progress(line.text.size() + 2);
            if (line.overlong) {
                countUnreadable(file);
                continue;
            }
            ImportReadingsLine(line.text, line.terminated, file);
            if (m_fileError) return failFile(filePath, file.error, file.result);
        }
        if (reader.error()) return failFile(filePath, LoadText(1781), file.result);
        in.close();

        QString error;
        if (!keepFiles && !inBatchFolder) {
            if (!copyIntoFolder(filePath, batchFolder, error))
                return failFile(filePath, error, file.result);
            backupCopy = batchFolder + QLatin1Char('/') + QFileInfo(filePath).fileName();
        }
        transaction.commit();
    } catch (const DbError& e) {
        // The batch folder keeps copies of stored files only.
        if (!backupCopy.isEmpty()) QFile::remove(backupCopy);
        return failFile(filePath, e.message(), file.result);
    }

    // The rows are stored; now the file leaves the data folder. Readings for
    // later replace it (or join the profile's readings file) in one rename.
    file.result.outcome = FileImportResult::Outcome::Imported;
    m_stored += file.result.stored;
    m_duplicates += file.result.duplicates;
    m_unreadable += file.result.unreadable;
    m_future += file.result.future;
    m_otherValues += file.result.otherValues;
    if (file.result.noProfile > 0) {
        m_noProfile += file.result.noProfile;
        m_noProfileFiles << filePath;
    }
    const bool keptInPlace = file.future && sameFile(file.futureTarget, filePath);
    if (file.future && !file.future->commit()) {
        m_future -= file.result.future;
        return failFile(filePath, LoadText(1782).arg(file.futureTarget), file.result, true);
    }
    if (!keepFiles && !keptInPlace && !inBatchFolder && !QFile::remove(filePath)) {
        return failFile(filePath, LoadText(1783), file.result, true);
    }
    return file.result;
}

ReadingsImport::LineResult ReadingsImport::countUnreadable(FileContext& file) {
    ++file.result.unreadable;
    return LineResult::Unreadable;
}

ReadingsImport::LineResult ReadingsImport::failLine(FileContext& file, const QString& error) {
    m_fileError = true;
    file.error = error;
    return LineResult::Failed;
}

ReadingsImport::LineResult ReadingsImport::ImportReadingsLine(QByteArrayView line, bool terminated,
                                                              FileContext& file) {
    // The record as the member reads it, and as the member changes it.
    Reading r;
    LineStatus status = m_member.readLine(line, terminated, r);
    if (status == LineStatus::Reading && m_member.adjustReading) status = m_member.adjustReading(r);
    switch (status) {
        case LineStatus::Reading:
            break;
        case LineStatus::Empty:
            return LineResult::Skipped;
        case LineStatus::Unreadable:
            return countUnreadable(file);
        case LineStatus::Broken:
            return failLine(
                file, LoadText(1514) + crlf() +
                          QString::fromLatin1(line.first(std::min<qsizetype>(line.size(), 80))));
    }

    const bool laterThanNow = r.date > file.today || (r.date == file.today && r.time > file.now);
    if (laterThanNow && !m_member.storeFutureReadings) return keepForLater(r, file);

    Statement* target = &file.insert;
    if (m_member.profilePerLine) {
        target = lineTarget(r.profileId, file);
        if (m_fileError) return LineResult::Failed;
        if (!target) {
            ++file.result.noProfile;
            return LineResult::Skipped;
        }
    }
    Statement& st = *target;
    st.reset();
    if (r.date != file.lastDate) {
        file.lastDate = r.date;
        file.lastDateText = dateText(r.date);
    }
    st.bindText(1, file.lastDateText);
    st.bindText(2, timeText(r.time));
    int n = 3;
    for (double v : r.depth) st.bindDouble(n++, v);
    for (double v : r.temp) st.bindDouble(n++, file.imperial ? CelsiusToFahrenheit(v) : v);
    st.bindDouble(n++, r.battery);
    st.bindDouble(n++, r.tempSensor);
    st.bindDouble(n++, r.rainGauge);
    if (st.exec() > 0) {
        ++file.result.stored;
        return LineResult::Stored;
    }
    // A reading with other values for a stored time is no reading already
    // stored: the summary names it on its own.
    if (file.storedValues.isValid() && storedDiffers(r, file))
        file.result.otherValues << QString::number(file.profileId) + QLatin1Char(' ') +
                                       r.date.toString(QStringLiteral("yyyy/MM/dd")) +
                                       QLatin1Char(' ') + r.time.toString(QStringLiteral("hh:mm"));
    else
        ++file.result.duplicates;
    return LineResult::Duplicate;
}

bool ReadingsImport::storedDiffers(const Reading& r, FileContext& file) {
    Statement& st = file.storedValues;
    st.reset();
    st.bindText(1, file.lastDateText);
    st.bindText(2, timeText(r.time));
    if (!st.step()) return false;
    const std::array<double, kImportColumns> values = importValues(r, file.imperial);
    for (int k = 0; k < kImportColumns; ++k)
        if (!sameValue(st.toOptionalDouble(k), values[size_t(k)])) return true;
    return false;
}

StoredComparison CompareWithStored(SqliteDb& db, qint64 profileId, const Reading& reading,
                                   quint32 columns) {
    StoredComparison out;
    out.given = importValues(reading, importsImperial());
    const QString table = ReadingsTableName(profileId);
    if (!db.hasTable(table)) return out;
    Statement st = db.prepare(selectSql(table));
    st.bindText(1, dateText(reading.date));
    st.bindText(2, timeText(reading.time));
    if (!st.step()) return out;
    out.state = StoredComparison::State::Same;
    for (int k = 0; k < kImportColumns; ++k) {
        out.stored[size_t(k)] = st.toOptionalDouble(k);
        if ((columns & (1u << k)) && !sameValue(out.stored[size_t(k)], out.given[size_t(k)]))
            out.differing |= 1u << k;
    }
    if (out.differing) out.state = StoredComparison::State::Other;
    return out;
}

// A reading dated later than now is never dropped. A file that stays in
// place keeps it; from a file that leaves the data folder it is written back
// there (file.futureTarget), to be imported once its time has come.
ReadingsImport::LineResult ReadingsImport::keepForLater(const Reading& r, FileContext& file) {
    if (!m_member.leaveFileInPlace && !writeForLater(r, file))
        return failLine(file, LoadText(1784).arg(file.futureTarget));
    ++file.result.future;
    return LineResult::Future;
}

// The readings for later go into a new copy of file.futureTarget, which
// replaces it once the file's readings are stored: the readings already
// waiting there first (unless it is the file being imported), then these.
bool ReadingsImport::writeForLater(const Reading& r, FileContext& file) {
    if (!file.future) {
        file.future = std::make_unique<QSaveFile>(file.futureTarget);
        if (!file.future->open(QIODevice::WriteOnly)) return false;
        if (!sameFile(file.futureTarget, file.sourcePath)) {
            QFile waiting(file.futureTarget);
            if (waiting.exists()) {
                if (!waiting.open(QIODevice::ReadOnly)) return false;
                QByteArray chunk;
                while (!(chunk = waiting.read(LineReader::kChunk)).isEmpty())
                    if (file.future->write(chunk) != chunk.size()) return false;
            }
        }
    }
    QByteArray text = FormatReadingsCsvLine(r, file.profileId);
    text.append(kCrLf);
    return file.future->write(text) == text.size();
}

Statement* ReadingsImport::lineTarget(qint64 profileId, FileContext& file) {
    auto it = file.targets.find(profileId);
    if (it == file.targets.end()) {
        Statement insert;
        if (profileId > 0 &&
            m_db.scalar(QStringLiteral("SELECT 1 FROM Profile WHERE Profile_ID = ?1"), {profileId})
                .isValid()) {
            const QString table = ReadingsTableName(profileId);
            if (!m_db.hasTable(table)) {
                failLine(file, LoadText(1780).arg(profileId));
                return nullptr;
            }
            ensureDateTimeIndex(m_db, table);
            insert = m_db.prepare(insertSql(table));
        }
        it = file.targets.emplace(profileId, std::move(insert)).first;
    }
    return it->second.isValid() ? &it->second : nullptr;
}

QString ReadingsImport::summaryText() const {
    return countsText() + notesText();
}

QString ReadingsImport::countsText() const {
    return crlf() + crlf() + LoadText(1702).arg(m_stored) + crlf() +
           LoadText(1703).arg(m_duplicates) + crlf() + LoadText(1704).arg(m_unreadable);
}

QString ReadingsImport::notesText() const {
    QString text;
    auto names = [](const QStringList& paths) {
        QString list;
        for (const QString& path : paths) list += crlf() + QFileInfo(path).fileName();
        return list;
    };
    QStringList nothingStored;
    for (const QString& path : m_failed)
        if (!m_storedFailedFiles.contains(path)) nothingStored << path;
    if (!nothingStored.isEmpty()) text += crlf() + crlf() + LoadText(2100) + names(nothingStored);
    if (!m_storedFailedFiles.isEmpty())
        text += crlf() + crlf() + LoadText(2101) + names(m_storedFailedFiles);
    if (m_future > 0) {
        text += crlf() + crlf() + LoadText(1772).arg(m_future);
    }
    if (!m_missingProfiles.isEmpty())
        text += crlf() + crlf() + LoadText(1773) + names(m_missingProfiles);
    if (!m_noProfileFiles.isEmpty())
        text += crlf() + crlf() + LoadText(1400).arg(m_noProfile) + names(m_noProfileFiles);
    if (!m_otherValues.isEmpty()) {
        // The first few by name: enough to find them in the backup folder.
        constexpr qsizetype kNamed = 10;
        text += crlf() + crlf() + LoadText(2369).arg(m_otherValues.size());
        for (const QString& reading : m_otherValues.first(std::min(kNamed, m_otherValues.size())))
            text += crlf() + reading;
        if (m_otherValues.size() > kNamed) text += crlf() + QStringLiteral("...");
    }
    return text;
}

// ---------------------------------------------------------------- low battery

QString ListLowBatteryProfiles(SqliteDb& db, const QStringList& tickedItems, bool ignoreWarnings) {
    if (ignoreWarnings) return QString();
    const double threshold = SettingToReal(GetSetting(
        SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("MinBattWarning")));
    QString text =
        crlf() + crlf() + QStringLiteral("The following probes have low battery warnings:");
    bool any = false;
    std::set<qint64> seen;
    for (const QString& item : tickedItems) {
        const qint64 id = ParseProfileId(item);
        if (id < 0 || !seen.insert(id).second) continue;
        try {
            const QVariant kind = db.scalar(
                QStringLiteral("SELECT h.Hardware_ID FROM Profile p JOIN Hardware_Type h "
                               "ON h.Hardware_ID = p.Hardware_ID WHERE p.Profile_ID = ?1"),
                {id});
            // Kinds 1 to 3 are the mobile probes.
            if (!kind.isValid() || kind.toLongLong() <= 3) continue;
            const QString table = ReadingsTableName(id);
            if (!db.hasTable(table)) continue;
            const QVariant batt =
                db.scalar(QStringLiteral("SELECT Batt_Voltage FROM %1 ORDER BY Reading_Date DESC, "
                                         "Reading_Time DESC LIMIT 1")
                              .arg(QuoteIdent(table)));
            if (batt.isValid() && !batt.isNull() && batt.toDouble() < threshold) {
                text += crlf() + item;
                any = true;
            }
        } catch (const DbError&) {
            continue;  // a profile that cannot be read has nothing to report
        }
    }
    return any ? text : QString();
}

}  // namespace tilm
