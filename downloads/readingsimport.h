#pragma once

// The readings import shared by every download road. A member (cable, RF,
// mobile logger, Probec, Diviner 2000, GPRS, Ranch Systems) supplies the
// reader of its line format and its few differences (ImportMember); the
// engine does the checks, the mapping into Data_Prof_<n>, the batch with its
// backup folder and the summary.
//
// Each file is imported in one transaction: a file either arrives whole (and
// then moves into the batch's backup folder) or not at all (and stays in the
// data folder). A reading already stored is skipped through the readings
// table's unique date-time index, so importing a file again brings in
// exactly the readings that are missing. Readings dated later than now are
// written back to a readings file in the data folder, to be imported once
// their time has come; a file whose profile does not exist stays where it
// is. Both are counted in the summary, and so are the files that failed.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "messages.h"
#include "readingscsvline.h"
#include "sqlitedb.h"

namespace tilm {

// What a road does differently from the cable import. The cable import is
// ImportMember() itself; every other road declares its member in its own
// folder and names only what differs (designated initializers, in the order
// of the fields below). The seven side by side:
//
//                          cable     RF        Ranch     Diviner   GPRS      mobile    Probec
// records read by          readings  readings  readings  Diviner   GPRS      capture   Probec
// a record ends at         LF        LF        LF        LF        "#"       (a)       (a)
// short lines joined       -         -         -         -         -         below 5   below 4
// the profile is named by  the file  the file  the file  the file  the file  the line  the line
// a missing profile        (b)       (c)       (b)       (b)       (b)       (d)       (d)
// after the import         moved     moved     moved     moved     stays     stays     stays
// readings later than now  (e)       (e)       (e)       stored    stored    (f)       (f)
// a reading's year         -         (g)       -         -         -         -         -
// file-error box opens     -         -         (h)       -         -         -         -
// other values, same time   -         (i)       -         -         -         -         -
//
// (a) any run of CR, LF and "*"; a last record without one counts.
// (b) the file stays where it is, named among the files of unknown profiles.
// (c) made when Auto Add is ticked, else the file fails.
// (d) the line is skipped and counted; the file is named in the summary.
// (e) written back to the data folder Rivasonde: into the file itself when it
//     lies there, else into the profile's <profile>.csv.
// (f) left in the file, which stays in place.
// (g) 2015 or earlier: corrected to the current year.
// (h) "There was a major error in file ".
// (i) a reading whose profile and time are stored already with other values
//     (a corrected record) is named in the summary; the reading stored first
//     is kept.
//
// "moved": copied into the batch's backup folder, then removed from the
// data folder.
struct ImportMember {
    // ---- records
    // Reads one record of the member's files (the readings line by default).
    // Broken fails the file.
    std::function<LineStatus(QByteArrayView line, bool terminated, Reading& out)> readLine =
        ParseReadingsCsvLine;
    // The character that ends a record; every CR is dropped.
    char recordEnd = '\n';
    // Records end at any run of CR, LF and "*", and a last record without a
    // line end still counts (the mobile logger's captures).
    bool filterLineBreaks = false;
    // A line of fewer comma-separated fields than this is joined directly
    // with the next line; 0: lines are never joined.
    int joinBelowFields = 0;

    // ---- the profile
    // Every line names its own profile (Reading::profileId); the profile
    // given for the file is not used. Lines of a profile that does not exist
    // are skipped, counted and the file is named in the summary.
    bool profilePerLine = false;
    // When no Profile row exists: called first when set; returns true when it
    // made the profile and its readings table (the RF member's auto add).
    std::function<bool(SqliteDb& db, qint64 profileId)> createProfile = {};
    // What happens to a file whose profile does not exist (and was not made):
    // true leaves it in place and names it in the summary; false fails the
    // file with the file-error box.
    bool keepFileOfMissingProfile = true;
    // Changes a reading once it is read, before the future test and the
    // store (the RF member's year correction). Returns Reading to go on,
    // Unreadable to skip the line as not readable, Empty to skip it without
    // a word, Broken to fail the file.
    std::function<LineStatus(Reading& reading)> adjustReading = {};

    // ---- after the import
    // An imported file is neither copied into the batch folder nor removed
    // (no batch folder is needed).
    bool leaveFileInPlace = false;
    // Readings dated later than now are stored like any other. Otherwise
    // they are kept for later: in the file itself when it stays in place,
    // else written back to the data folder Rivasonde (see the table).
    bool storeFutureReadings = false;

    // ---- messages
    // The first words of the file-error box; empty: "There was an error in file ".
    QString fileErrorOpening = {};
    // A reading whose time is stored already with other values is named in
    // the summary (not for members whose lines name their profiles).
    bool nameOtherValuesKept = false;
};

// The data folder of the cable logger (and the RF download): <data>/Rivasonde.
QString RivasondeDataFolder();

// Makes the backup folder of a new batch, Backup/<yymmdd><NNN>, and returns
// its full path; empty when it cannot be made.
QString CreateImportBackupFolder();

// Counts of one file's import.
struct FileImportResult {
    enum class Outcome {
        Imported,        // read to its end, stored and moved to the backup folder
        Failed,          // file error: nothing of it stored, it stays in the data folder
        ProfileMissing,  // no such profile: it stays in the data folder
    };
    Outcome outcome = Outcome::Failed;
    qint64 stored = 0;      // rows added
    qint64 duplicates = 0;  // readings already stored (with the same values)
    qint64 future = 0;      // readings kept for later
    qint64 unreadable = 0;  // lines that were not readable
    qint64 noProfile = 0;   // readings of profiles that do not exist (per-line profiles)
    // Readings whose time was stored already with other values (when the
    // member names them): "<profile> yyyy/MM/dd hh:mm".
    QStringList otherValues;
    QString error;  // why the file failed
};

// One batch of the readings import.
class ReadingsImport {
  public:
    explicit ReadingsImport(SqliteDb& db, ImportMember member = ImportMember());

    // Starts a batch: clears the batch state and makes the backup folder
    // (none for a member that keeps its files). Returns false (after a
    // message) when the folder cannot be made.
    bool beginBatch();
    QString batchFolder() const { return m_batchFolder; }

    // Called with the number of bytes of every line read (its length + 2,
    // the cable window's progress bar counts so).
    std::function<void(qint64 bytes)> progress;
    // Shows the batch's messages; ShowUserMessage when not set. A batch run
    // on a worker thread hands them to the user-interface thread here.
    std::function<void(MessageIcon icon, const QString& title, const QString& text)> showMessage;

    // Imports one file of profileId into its readings table (profileId is
    // not used when the member's lines name their profiles). A failed file
    // shows the file-error box and leaves the season file as it was.
    FileImportResult ImportReadingsFile(const QString& batchFolder, const QString& filePath,
                                        const QString& profileId);
    FileImportResult ImportReadingsFile(const QString& filePath, const QString& profileId) {
        return ImportReadingsFile(m_batchFolder, filePath, profileId);
    }

    // Some line of the batch's imported files was not readable (a failed
    // file is named in the summary instead).
    bool batchError() const { return m_unreadable > 0; }
    // The last file failed.
    bool fileError() const { return m_fileError; }

    qint64 storedCount() const { return m_stored; }
    qint64 duplicateCount() const { return m_duplicates; }
    qint64 futureCount() const { return m_future; }
    // Lines of the imported files that were not readable.
    qint64 unreadableCount() const { return m_unreadable; }
    // Files left in place because their profile does not exist.
    QStringList missingProfileFiles() const { return m_missingProfiles; }
    // Files with lines of profiles that do not exist (per-line profiles), and
    // the number of those readings.
    QStringList noProfileFiles() const { return m_noProfileFiles; }
    qint64 noProfileCount() const { return m_noProfile; }
    // Readings whose time was stored already with other values, the stored
    // reading kept (when the member names them).
    QStringList otherValuesKept() const { return m_otherValues; }
    // Files that failed: the file-error box was shown for each.
    QStringList failedFiles() const { return m_failed; }

    // The lines that follow "Finished with import!": the batch's counts
    // (readings stored, readings already stored, lines not readable), then,
    // when there are any, the files that failed, readings kept for later and
    // files of unknown profiles. Starts with CR LF.
    QString summaryText() const;
    // The two parts of the summary: the counts, and the notes on failed
    // files, readings kept for later and files of unknown profiles (empty
    // when none).
    QString countsText() const;
    QString notesText() const;

  private:
    struct FileContext;
    enum class LineResult { Skipped, Stored, Duplicate, Future, Unreadable, Failed };
    LineResult ImportReadingsLine(QByteArrayView line, bool terminated, FileContext& file);
    LineResult countUnreadable(FileContext& file);  // an unreadable line: counted, batch flagged
    LineResult failLine(FileContext& file, const QString& error);  // the file fails
    LineResult keepForLater(const Reading& reading, FileContext& file);
    // The stored reading of this time holds other values than reading.
    bool storedDiffers(const Reading& reading, FileContext& file);
    bool writeForLater(const Reading& reading, FileContext& file);
    Statement* lineTarget(qint64 profileId, FileContext& file);
    void tell(MessageIcon icon, const QString& title, const QString& text);
    // stored: the file's readings were committed before the step that failed.
    FileImportResult failFile(const QString& filePath, const QString& reason,
                              FileImportResult result, bool stored = false);

    SqliteDb& m_db;
    ImportMember m_member;
    QString m_batchFolder;
    bool m_fileError = false;
    qint64 m_stored = 0;
    qint64 m_duplicates = 0;
    qint64 m_future = 0;
    qint64 m_unreadable = 0;
    QStringList m_missingProfiles;
    QStringList m_noProfileFiles;
    qint64 m_noProfile = 0;
    QStringList m_failed;
    QStringList m_otherValues;
    QStringList m_storedFailedFiles;  // failed after their readings were stored
};

// How a reading stands in its profile's readings table. Values are compared
// as the import stores them (temperatures in the program's units), in the
// import's column order: Depth_1-10, Temp_1-10, Batt_Voltage, Temp_Sensor,
// Rain_Gauge.
constexpr int kImportColumns = 23;
struct StoredComparison {
    enum class State {
        Missing,  // no reading of that date and time (or no readings table)
        Same,     // stored with the reading's values
        Other,    // stored with other values in one of the columns compared
    };
    State state = State::Missing;
    std::array<std::optional<double>, kImportColumns> stored{};  // a NULL is empty
    std::array<double, kImportColumns> given{};
    // The columns compared that differ (bit k: column k).
    quint32 differing = 0;
};
// columns: the columns to compare (bit k: column k), all by default.
StoredComparison CompareWithStored(SqliteDb& db, qint64 profileId, const Reading& reading,
                                   quint32 columns = (1u << kImportColumns) - 1);

// The error box of a file that stopped half way, the lines before kept (the
// Ranch Systems capture conversion); opening replaces its first words
// "There was an error in file " when given. The import's own box says what
// became of the file instead.
QString FileErrorText(const QString& filePath, const QString& opening = QString());

// The low-battery text for the end of a batch: the ticked items that name a
// fixed probe (kind above 3) whose newest battery voltage is below
// MinBattWarning. Empty when ignoreWarnings is set or no profile is low.
QString ListLowBatteryProfiles(SqliteDb& db, const QStringList& tickedItems, bool ignoreWarnings);

// A profile id as the file names and lists carry it: 1 to 10 digits, no sign,
// within 32 bits. Returns -1 when the text is no such number.
qint64 ParseProfileId(const QString& text);

}  // namespace tilm
