#pragma once

// Converts the Ranch Systems unit's data table (the console's reply to
// "vdata", captured in a file) into readings files <profile>.CSV.
//
// The table has one row per sensor value. A unit's channels are grouped by
// six: moisture channels 1-6 with temperature channels 61-66 belong to the
// unit number itself, channels 7-12 with 67-72 to profile
// 5000 + 500a + 50b + 5c + 1 (a, b, c the unit number's last three digits),
// and so on. The six moistures and six temperatures of a profile are
// collected from consecutive rows and written as one readings line when the
// rows of another profile begin, at a dashed line, or at the end of the
// capture.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QString>
#include <QTime>
#include <array>
#include <memory>

class QFile;
class QIODevice;

namespace tilm {

// What a table row's address and kind tell.
struct VdataSensor {
    qint64 profile = 0;
    int group = 0;
    bool accepted = false;  // a moisture or temperature address of the unit
    bool moisture = false;
    bool temperature = false;
};

// The sensors of the rows read last, by their address and kind texts: a
// unit's table repeats the same few addresses at every reading.
class VdataSensorCache {
  public:
    bool Find(QByteArrayView address, QByteArrayView kind, VdataSensor& sensor) const;
    void Keep(QByteArrayView address, QByteArrayView kind, const VdataSensor& sensor);

  private:
    static constexpr int kTextSize = 24;
    static constexpr int kKindSize = 8;
    static constexpr int kSlotBits = 11;
    static std::size_t SlotOf(QByteArrayView address, QByteArrayView kind);
    struct Slot {
        char text[kTextSize];
        char kind[kKindSize];
        int size = -1;
        int kindSize = 0;
        VdataSensor sensor;
    };
    std::array<Slot, 1 << kSlotBits> m_slots{};
};

class VdataConverter {
  public:
    // Readings files are appended to in dataFolder.
    explicit VdataConverter(QString dataFolder);
    ~VdataConverter();

    // Converts the whole capture. Returns false when it stopped on an error
    // (errorFlag()); lines written before stay in their files.
    bool ConvertVdataFile(const QString& capturePath);
    // The same for a capture already in memory.
    bool ConvertVdataText(QByteArrayView capture);

    // Converts one table row (inside the table).
    void ConvertVdataRow(QByteArrayView row);
    // Ends the table: writes the profile being collected.
    void EndTable();

    bool errorFlag() const { return m_error; }
    // Why the conversion stopped, for the log; empty when it did not.
    QString errorText() const { return m_errorText; }
    // Rows whose date or time was not one of the unit's forms: skipped.
    int badDateRows() const { return m_badDates; }
    // Readings lines written by the last conversion.
    int linesWritten() const { return m_lines; }

  private:
    bool convert(QIODevice& in, const QString& name);
    bool convert(QByteArrayView capture);
    void ConvertLine(QByteArrayView line);
    void ConvertRow(QByteArrayView row);  // a row without CRs
    void finish(bool readError, const QString& name);
    void reset();
    void ResetProfileValues();
    void WriteProfileLine();
    void fail(const QString& why);
    void closeFiles();
    QFile* fileFor(qint64 profile);

    QString m_folder;
    bool m_error = false;
    QString m_errorText;
    int m_badDates = 0;
    int m_lines = 0;

    qint64 m_current = 0;    // profile being collected, 0 when none
    qint64 m_collected = 0;  // its number and group
    int m_group = 0;
    QDate m_date;  // of the last moisture row read
    QTime m_time;
    QByteArray m_dateText;  // m_date and m_time as the row wrote them (never empty)
    QByteArray m_timeText;
    bool m_profileHasDate = false;
    std::array<double, 6> m_moist{};
    std::array<double, 6> m_temp{};
    int m_moistCount = 0;
    int m_tempCount = 0;

    QHash<qint64, std::shared_ptr<QFile>> m_files;  // open for the conversion
    QHash<QString, QString> m_present;              // the folder's files, lower case -> name
    bool m_listed = false;
    bool m_inTable = false;  // after the table's first dashed line
    VdataSensorCache m_sensors;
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
