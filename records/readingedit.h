#pragma once

// Loading one stored reading for the reading editor, the texts its boxes show,
// and writing the edited values back.
//
// A box whose text is still the text it was shown with keeps the stored value
// exactly (an empty value stays empty, a rain gauge without a known unit keeps
// its raw value). A changed box follows the box rule: empty gives 0, otherwise
// it must hold a complete number in the user's decimal form; any other text is
// refused before anything is written.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <optional>

#include "numerictext.h"
#include "readingsgrid.h"
#include "sqlitedb.h"

namespace tilm {

struct ReadingForEdit {
    qint64 rowId = 0;
    qint64 profileId = 0;
    bool found = false;       // the reading exists
    qint64 hardwareId = 0;    // the profile's probe kind
    int sensorCount = 0;      // SenCount of that kind (0 to 10)
    std::vector<int> depths;  // SenDepth1..SenDepth<SenCount>
    BlockRainUnit rain;       // the unit of the profile's block
    QString storedDate, storedTime;
    std::array<std::optional<double>, 10> depth{}, temp{};
    std::optional<double> tempSensor, rainGauge;  // rainGauge: the raw value
    // Only the moisture tab applies to the mobile probe kinds 1 to 3.
    bool mobileKind() const { return hardwareId <= 3; }
};
ReadingForEdit LoadReadingForEdit(SqliteDb& db, qint64 profileId, qint64 rowId);

// What the editor's inputs hold.
struct ReadingEditTexts {
    QDate date;
    QTime time;
    std::array<QString, 10> depth, temp;
    QString tempSensor, rainGauge;
};
// The texts the editor shows for a reading. Empty values show as empty
// boxes; the rain gauge shows raw x the unit's factor, or the raw value for a
// unit without a factor.
ReadingEditTexts ReadingShownTexts(const ReadingForEdit& reading);

// The box rule for a changed box whose text CheckEditedReading accepted.
double ReadingBoxValue(const QString& text);

// The editor's boxes.
enum class ReadingBox { None, Depth, Temp, TempSensor, RainGauge };
struct ReadingBoxRefusal {
    ReadingBox box = ReadingBox::None;
    int index = -1;  // 0..9 for Depth and Temp
    NumberRefusal refusal = NumberRefusal::None;
    bool ok() const { return box == ReadingBox::None; }
};
// The first changed box whose text is neither empty nor a number.
ReadingBoxRefusal CheckEditedReading(const ReadingForEdit& reading, const ReadingEditTexts& shown,
                                     const ReadingEditTexts& typed);

enum class SaveReadingResult {
    Saved,
    Missing,    // the reading no longer exists
    Duplicate,  // another reading of the profile has that date and time
    Refused,    // a box holds no number (CheckEditedReading); nothing written
};
// Writes the date, time, the sensors' moisture and temperature, the extra
// sensor and the rain gauge; other columns stay. shown are the texts the
// editor was filled with, typed what it holds now.
SaveReadingResult SaveEditedReading(SqliteDb& db, const ReadingForEdit& reading,
                                    const ReadingEditTexts& shown, const ReadingEditTexts& typed);
// The message for a refused duplicate.
QString DuplicateReadingMessage(const QDate& date, const QTime& time);
// The message for a reading that was deleted meanwhile.
QString MissingReadingMessage();

}  // namespace tilm
