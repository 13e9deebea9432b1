/*
 * Reads and writes the season table Percep: a date column, Rain, and one Block_<id> column per
 * block. ReadPercepBlockColumns finds those columns from the table's schema. The day loaders,
 * totals and day saver build their select lists from that result, so values[0] is always Rain and
 * values[i + 1] matches blocks[i]. Every day query uses the half-open range in kDayRange.
 * SeasonForFile sets the 1 July to 30 June window from the file name or creation date.
 */
#include "percep.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "filecreation.h"
#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "numerictext.h"
#include "sensortables.h"
#include "usersettings.h"

namespace tilm {

namespace {
const QString kPercep = QStringLiteral("Percep");

// A SQL Null becomes nullopt rather than 0, so empty cells stay distinguishable from zero.
std::optional<double> optionalDouble(const Statement& st, int column) {
    if (st.isNull(column)) return std::nullopt;
    return st.toDouble(column);
}

// "Rain", "Block_<a>", ... as a select list; identifiers built from the ids.
QString valueColumns(const std::vector<PercepBlockColumn>& blocks, bool summed) {
    // With summed true each column becomes SUM(col), keeping the same order for PercepTotals.
    QStringList cols;
    const auto add = [&](const QString& c) {
        cols << (summed ? QStringLiteral("SUM(%1)").arg(c) : c);
    };
    add(QStringLiteral("Rain"));
    // Block column names are quoted identifiers built from the numeric id, so no user text enters
    // the SQL.
    for (const PercepBlockColumn& b : blocks) add(QuoteIdent(PercepColumnName(b.blockId)));
    return cols.join(QStringLiteral(", "));
}

// Rows of a day range: Percep_Date from the first day up to, not including,
// the day after the last (a row written with a time of day still counts).
const QString kDayRange = QStringLiteral("Percep_Date >= ?1 AND Percep_Date < ?2");
}  // namespace

std::vector<PercepBlockColumn> ReadPercepBlockColumns(SqliteDb& db) {
    // Only names of the exact form Block_ plus 1 to 9 digits with no leading zero match, in any
    // letter case; Block_0 or Block_12a are skipped.
    static const QRegularExpression blockColumn(QStringLiteral("^Block_([1-9]\\d{0,8})$"),
                                                QRegularExpression::CaseInsensitiveOption);
    std::vector<PercepBlockColumn> blocks;
    for (const QString& name : db.columnNames(kPercep)) {
        const auto m = blockColumn.match(name);
        if (!m.hasMatch()) continue;
        PercepBlockColumn c;
        c.column = name;
        // Nine digits at most, so the id always fits a qint64.
        c.blockId = m.captured(1).toLongLong();
        c.name = BlockDescription(db, c.blockId);
        blocks.push_back(c);
    }
    return blocks;
}

QString DistanceUnitLabel() {
    return GetSetting(SettingsRoot::AppTitle, QStringLiteral("Units"), QStringLiteral("DistUnit"));
}

QString RainHeading() {
    return LoadText(164) + QLatin1Char(' ') + DistanceUnitLabel();
}

SeasonRange SeasonForFile(const QString& path, const QDate& today, const QDate& created) {
    SeasonRange s;
    static const QRegularExpression year(QStringLiteral("^\\d{4}$"));
    const QString name = PathFileName(path);
    // The head is the name up to its first ".", so "2023.backup.mdb" gives "2023".
    const QString head = name.left(
        name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    // A four-digit head still falls back when Qt gives no valid date for it, as for year 0.
    if (year.match(head).hasMatch() && QDate(head.toInt(), 7, 1).isValid()) {
        s.first = QDate(head.toInt(), 7, 1);
    } else {
        s.nameGaveYear = false;
        const QDate c = created.isValid() ? created : today;
        // Created 10 March 2024: the month is before July, so the season starts 1 July 2023.
        s.first = QDate(c.month() < 7 ? c.year() - 1 : c.year(), 7, 1);
    }
    // From 1 July 2023 this gives 30 June 2024; the cap below shortens a season still running.
    s.last = s.first.addYears(1).addDays(-1);
    if (s.last > today) s.last = today;
    return s;
}

SeasonRange SeasonForFile(const QString& path, const QDate& today) {
    return SeasonForFile(path, today, FileCreationMoment(path).date());
}

QString SeasonYearMessageTitle() {
    return QStringLiteral("Could not Determine Database Year!");
}

QString SeasonYearMessageText() {
    return QStringLiteral(
        "Could not Determine Database Year from the filename!\nThus used the file creation date "
        "instead!");
}

std::vector<PercepDayRow> LoadSeasonDays(SqliteDb& db, const std::vector<PercepBlockColumn>& blocks,
                                         const QDate& first, const QDate& last) {
    std::vector<PercepDayRow> days;
    // An invalid bound or a reversed range gives an empty vector without querying.
    if (!first.isValid() || !last.isValid() || first > last) return days;
    days.reserve(size_t(first.daysTo(last) + 1));
    Statement st = db.prepare(QStringLiteral("SELECT Percep_Date, %1 FROM Percep WHERE %2 "
                                             "ORDER BY Percep_Date")
                                  .arg(valueColumns(blocks, false), kDayRange));
    // The upper bound is the day after last, so rows stamped with a time on the last day are
    // included.
    st.bind(1, DbDate(first)).bind(2, DbDate(last.addDays(1)));
    const int values = int(blocks.size()) + 1;
    // Rows and calendar days are walked together in date order; pending tells whether the
    // statement holds an unread row.
    bool pending = st.step();
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        PercepDayRow row;
        row.day = day;
        // A second row of an earlier day is passed over.
        while (pending && ParseDbDate(st.toText(0)) < day) pending = st.step();
        // When a day has several rows, the earliest one fills the day and the loop at the next day
        // skips the rest.
        if (pending && ParseDbDate(st.toText(0)) == day) {
            row.hasRow = true;
            // values gets Rain plus one entry per block, matching the select list built from the
            // same blocks.
            for (int i = 0; i < values; ++i) row.values.push_back(optionalDouble(st, 1 + i));
            pending = st.step();
        }
        days.push_back(std::move(row));
    }
    return days;
}

PercepDayRow LoadPercepDayRow(SqliteDb& db, const std::vector<PercepBlockColumn>& blocks,
                              const QDate& day) {
    PercepDayRow row;
    row.day = day;
    Statement st = db.prepare(QStringLiteral("SELECT %1 FROM Percep WHERE %2 "
                                             "ORDER BY Percep_Date LIMIT 1")
                                  .arg(valueColumns(blocks, false), kDayRange));
    // Same half-open range as kDayRange, limited to one row: the earliest of the day.
    st.bind(1, DbDate(day)).bind(2, DbDate(day.addDays(1)));
    if (st.step()) {
        row.hasRow = true;
        // Column 0 is Rain because this select has no date column, unlike LoadSeasonDays.
        for (int i = 0; i <= int(blocks.size()); ++i) row.values.push_back(optionalDouble(st, i));
    }
    return row;
}

std::vector<std::optional<double>> PercepTotals(SqliteDb& db,
                                                const std::vector<PercepBlockColumn>& blocks,
                                                const QDate& from, const QDate& to) {
    // The vector is preset with nullopt for Rain and each block.
    std::vector<std::optional<double>> sums(blocks.size() + 1);
    Statement st = db.prepare(QStringLiteral("SELECT %1 FROM Percep WHERE %2")
                                  .arg(valueColumns(blocks, true), kDayRange));
    st.bind(1, DbDate(from)).bind(2, DbDate(to.addDays(1)));
    // An aggregate query returns one row even with no matching rows; its SUMs are then Null and
    // stay nullopt.
    if (st.step())
        for (size_t i = 0; i < sums.size(); ++i) sums[i] = optionalDouble(st, int(i));
    return sums;
}

QString PercepNumberText(const std::optional<double>& value, const QString& nullText) {
    return value ? ToLocalDecimal(QVariant(*value)) : nullText;
}

void SortBlocksByName(std::vector<PercepBlockEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PercepBlockEntry& a, const PercepBlockEntry& b) {
                         // Plain UTF-16 code comparison, unlike the locale collation in
                         // SortForReader.
                         return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
                     });
}

PercepDay LoadPercepDay(SqliteDb& db, const QDate& date) {
    PercepDay d;
    d.date = date;
    const std::vector<PercepBlockColumn> blocks = ReadPercepBlockColumns(db);
    const PercepDayRow row = LoadPercepDayRow(db, blocks, date);
    d.hasRow = row.hasRow;
    for (size_t i = 0; i < blocks.size(); ++i) {
        PercepBlockEntry e;
        e.blockId = blocks[i].blockId;
        e.name = blocks[i].name;
        // A block column that is Null, or a day with no row, gives irrigation 0.
        if (row.hasRow) e.irrigation = row.values[i + 1].value_or(0.0);
        d.blocks.push_back(e);
    }
    // Rain stays nullopt both when there is no row and when the stored Rain is Null.
    if (row.hasRow) d.rain = row.values[0];
    SortBlocksByName(d.blocks);
    return d;
}

bool IsNumberText(const QString& text) {
    // The whole text must be the number that will be stored: "2,500" where
    // the decimal symbol is "." is refused, never stored as 2.
    return IsNumericText(text);
}

double PercepBoxValue(const QString& text) {
    return NumericValue(text);
}

// Blank boxes pass. Rain is checked before irrigation, so only the first bad box is reported.
PercepInputError ValidatePrecInput(const QString& rainText, const QString& irrigationText) {
    if (!rainText.trimmed().isEmpty() && !IsNumberText(rainText)) return PercepInputError::Rain;
    if (!irrigationText.trimmed().isEmpty() && !IsNumberText(irrigationText))
        return PercepInputError::Irrigation;
    return PercepInputError::None;
}

QString PercepInputErrorTitle() {
    return QStringLiteral("Non numeric value entered!");
}

QString PercepInputErrorText(PercepInputError error) {
    switch (error) {
        case PercepInputError::Rain:
            return QStringLiteral("Invalid value for Rain, only numeric values allowed!");
        case PercepInputError::Irrigation:
            return QStringLiteral("Invalid value for Irrigation, only numeric values allowed!");
        case PercepInputError::None:
            break;
    }
    return QString();
}

void SavePercepDay(SqliteDb& db, const QDate& date, const QString& rainText,
                   const std::vector<PercepBlockEntry>& entries) {
    const std::vector<PercepBlockColumn> blocks = ReadPercepBlockColumns(db);
    QStringList cols{QStringLiteral("Rain")};
    Params values;
    // A blank rain box stores Null. Any other text stores its NumericValue, which is 0 for
    // non-numbers.
    values.push_back(rainText.trimmed().isEmpty() ? QVariant()
                                                  : QVariant(PercepBoxValue(rainText)));
    for (const PercepBlockColumn& b : blocks) {
        const auto e = std::find_if(entries.begin(), entries.end(), [&](const PercepBlockEntry& x) {
            return x.blockId == b.blockId;
        });
        // Block columns without a matching entry are not written, so an update leaves them as they
        // were.
        if (e == entries.end()) continue;
        cols << QuoteIdent(PercepColumnName(b.blockId));
        values.push_back(e->irrigation);
    }

    Transaction t(db);
    // Only the earliest row of the day is updated; any later rows of the same day stay untouched.
    const QVariant rowid =
        db.scalar(QStringLiteral("SELECT rowid FROM Percep WHERE %1 ORDER BY Percep_Date LIMIT 1")
                      .arg(kDayRange),
                  {DbDate(date), DbDate(date.addDays(1))});
    if (rowid.isValid()) {
        QStringList sets;
        for (const QString& c : cols) sets << c + QStringLiteral(" = ?");
        // The rowid is bound last, after Rain and the block values, to match the final ? in the
        // WHERE clause.
        values.push_back(rowid);
        db.exec(QStringLiteral("UPDATE Percep SET %1 WHERE rowid = ?")
                    .arg(sets.join(QStringLiteral(", "))),
                values);
    } else {
        // One placeholder for each column plus one for Percep_Date, which goes to the front of the
        // values.
        QStringList marks(cols.size() + 1, QStringLiteral("?"));
        values.insert(values.begin(), DbDate(date));
        db.exec(QStringLiteral("INSERT INTO Percep (Percep_Date, %1) VALUES (%2)")
                    .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                values);
    }
    t.commit();
}

}  // namespace tilm
