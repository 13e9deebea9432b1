#pragma once

// Converts the Ranch Systems unit's data table (the console's reply to
// "vdata", captured in a file) into readings files <profile>.CSV.
//
// The table has one row per sensor value. A unit's channels are grouped by
// six: moisture channels 1-6 with temperature channels 61-66 belong to the
// unit number itself, channels 7-12 with 67-72 to profile
// 5000 + 500a + 50b + 5c + 1 (a, b, c the unit number's last three digits),
// and so on. The six moistures and six temperatures of a profile are
// collected from consecutive rows, each value in the slot its channel names,
// and written as one readings line when the rows of another profile begin
// or at a dashed line; a profile still being collected when the capture
// ends is not written.
//
// A reading is stored only whole: the rows are numbered one on from the
// other, so a row lost or broken on the line shows as a gap in the numbers
// or as a line of the table that is not a whole row. The profile it
// belonged to is not written and the table is not whole.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTime>
#include <array>
#include <memory>

class QFile;
class QIODevice;

namespace tilm {

class VdataConverter {
  public:
    // Readings files are appended to in dataFolder.
    explicit VdataConverter(QString dataFolder);
    ~VdataConverter();

    // Converts the whole capture. Returns false when it stopped on an error
    // (errorFlag()); lines written before stay in their files.
    bool ConvertVdataFile(const QString& capturePath);
    // How a capture ends: with the console's prompt (the reply is complete,
    // whether or not its table is), or cut off part way (the unit went
    // silent, so the table is never whole).
    enum class CaptureEnd { Prompt, CutOff };
    // The same for a capture already in memory.
    bool ConvertVdataText(QByteArrayView capture, CaptureEnd end = CaptureEnd::Prompt);
    // Converts one table row (inside the table).
    void ConvertVdataRow(QByteArrayView row);
    // A line in the table that is only typed (the unit's late echo of a line
    // typed, such as its password) is not a row of it.
    void IgnoreEcho(const QByteArray& typed);

    bool errorFlag() const { return m_error; }
    // Why the conversion stopped, for the log; empty when it did not.
    QString errorText() const { return m_errorText; }
    // Rows whose date or time was not one of the unit's forms, or not one a
    // readings line carries: skipped, and counted here.
    int badDateRows() const { return m_badDates; }
    // Readings lines written by the last conversion, and their profiles.
    int linesWritten() const { return m_lines; }
    QSet<qint64> writtenProfiles() const { return m_written; }
    // The capture held the whole table: rows came, a dashed line closed
    // them after the last one, their numbers ran on by one, every row came
    // whole, no error, and not cut off.
    bool wholeTable() const {
        return !m_error && !m_cutOff && m_rowsCame && m_dashedLines >= 2 && !m_rowsSinceDashes &&
               m_brokenRows == 0;
    }

  private:
    class SensorCache;
    class ProfileFile;

    // The steps, in the order a capture meets them.
    bool convert(QByteArrayView capture);
    bool convert(QIODevice& in, const QString& name);
    // terminated: the line ended with its LF (the capture's last line may
    // not).
    void ConvertLine(QByteArrayView line, bool terminated);
    void DashedLine(QByteArrayView line);
    void TableLine(QByteArrayView line, bool terminated);
    void ConvertRow(QByteArrayView row);  // a row without CRs
    void ConvertFields(const std::array<QByteArrayView, 6>& fields, int count,
                       const char* readable);
    bool IsEcho(QByteArrayView line) const;
    void BrokenRow();
    void TakeMoisture(int slot, QByteArrayView date, QByteArrayView time, QByteArrayView value);
    void TakeTemperature(int slot, QByteArrayView value);
    void EndProfile();
    void WriteProfileLine();
    void finish(bool readError, const QString& name);

    void reset();
    void ResetProfileValues();
    void fail(const QString& why);
    ProfileFile* fileFor(qint64 profile);
    void closeFiles();

    QString m_folder;
    bool m_error = false;
    QString m_errorText;
    int m_badDates = 0;
    int m_lines = 0;
    QSet<qint64> m_written;

    // Where the scan is in the capture.
    bool m_cutOff = false;   // the capture ends part way
    bool m_inTable = false;  // after the table's first dashed line
    int m_dashedLines = 0;
    bool m_rowsSinceDashes = false;  // a table row after the last dashed line
    bool m_rowsCame = false;         // a whole row in the table
    // The number of the last whole row, -1 before the first: the next row
    // is numbered one on.
    qint64 m_lastRow = -1;
    // The shape of the table's rows, taken from its first row: how many
    // fields, and how wide the value.
    int m_rowFields = 0;
    qsizetype m_valueWidth = 0;
    // Lines of the table that are not whole rows, and gaps in the row
    // numbers: rows lost or broken on the line.
    int m_brokenRows = 0;
    QList<QByteArray> m_echoes;

    // The profile being collected.
    qint64 m_current = 0;    // its number, 0 when none
    qint64 m_collected = 0;  // its number and group as collected
    int m_group = 0;
    QDate m_date;  // of the last moisture row read
    QTime m_time;
    QByteArray m_dateText;  // m_date and m_time as the row wrote them
    QByteArray m_timeText;
    bool m_profileHasDate = false;
    // A row of it came broken, or with a date or time not read: it is not
    // written.
    bool m_spoiled = false;
    // A broken row right before the row read next: it may have been a row
    // of the profile that row begins.
    bool m_afterBrokenRow = false;
    std::array<double, 6> m_moist{};
    std::array<double, 6> m_temp{};
    unsigned m_moistTaken = 0;  // bit k: slot k holds its sensor's value
    unsigned m_tempTaken = 0;

    // The readings files, open for the conversion.
    QHash<qint64, std::shared_ptr<ProfileFile>> m_files;
    QHash<QString, QString> m_present;  // the folder's files, lower case -> name
    bool m_listed = false;

    std::unique_ptr<SensorCache> m_sensors;
};

// Value helpers, exposed for the tests. Both round to three decimals, an
// exact half to the even neighbour, computed on whole numbers.
// Hexadecimal moisture count / 10000.
double VdataMoisture(qint64 raw);
// Hexadecimal degrees Fahrenheit x 10000, as degrees Celsius.
double VdataTemperature(qint64 raw);

// The date and time of a table row: yyyy/MM/dd or yyyy-MM-dd, and H:mm or
// H:mm:ss. Never the locale's forms.
bool ParseVdataDate(QByteArrayView text, QDate& date);
bool ParseVdataTime(QByteArrayView text, QTime& time);

}  // namespace tilm
