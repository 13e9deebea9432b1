/*
 * Reads the data the charts plot. LoadProfileWindow is the heavy path. It checks each requested
 * column against a fixed pattern, then splits the date window into pieces of whole days that are
 * read in parallel on separate connections through Rows, a thin wrapper over sqlite3. DateCache
 * and FastTime turn each row's date and time into a day number, and the pieces are joined in time
 * order, followed by the nearest reading before and after the window. LoadPercepWindow reads daily
 * rain and irrigation the same way; the other functions read single rows about a block or profile,
 * or build axis titles and line names.
 */
#include "graphdata.h"

#include <sqlite3.h>

#include <QRegularExpression>

#include "mlstrings.h"
#include "modgen.h"
#include "parallel.h"
#include "usersettings.h"

namespace tilm {

namespace {

// "HH:MM:SS" (or "H:MM:SS", "HH:MM") without the cost of a format parser.
QTime FastTime(const char* s, int n) {
    int h = 0, m = 0, sec = 0, part = 0, val = 0, digits = 0;
    // The pass at i == n reads a virtual ':' that closes the last field. For example, "7:05:30"
    // gives h 7, m 5, sec 30, and "07:05" leaves sec at 0. An empty field returns an invalid time.
    for (int i = 0; i <= n; ++i) {
        const char c = i < n ? s[i] : ':';
        if (c >= '0' && c <= '9') {
            val = val * 10 + (c - '0');
            ++digits;
        } else if (c == ':') {
            if (!digits) return QTime();
            if (part == 0)
                h = val;
            else if (part == 1)
                m = val;
            else if (part == 2)
                sec = val;
            ++part;
            val = digits = 0;
        } else {
            // Any character other than a digit or colon hands the whole text to ParseDbTime.
            return ParseDbTime(QString::fromUtf8(s, n));
        }
    }
    return QTime(h, m, sec);
}

// Rows arrive in date order, so neighbouring rows usually share their date text. The date and
// dayStart are parsed again only when the bytes change. Callers read dayStart right after get.
struct DateCache {
    QByteArray text;
    QDate date;
    double dayStart = 0;  // the date's day number
    const QDate& get(const char* s, int n) {
        // The lengths are compared first, so memcmp never reads past the shorter text.
        if (n != text.size() || memcmp(s, text.constData(), size_t(n)) != 0) {
            text = QByteArray(s, n);
            date = Parse(s, n);
            dayStart = double(DayNumberEpoch().daysTo(date));
        }
        return date;
    }
    // "YYYY-MM-DD" read directly; any other form through ParseDbDate.
    static QDate Parse(const char* s, int n) {
        auto digits = [s](int at, int count) {
            int v = 0;
            for (int i = at; i < at + count; ++i) {
                // A non-digit makes digits return -1, which sends the text to ParseDbDate.
                if (s[i] < '0' || s[i] > '9') return -1;
                v = v * 10 + (s[i] - '0');
            }
            return v;
        };
        if (n == 10 && s[4] == '-' && s[7] == '-') {
            const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
            if (y >= 0 && m >= 0 && d >= 0) return QDate(y, m, d);
        }
        return ParseDbDate(QString::fromLatin1(s, n));
    }
};

// The condition of a window's readings: dates ?1..?2, both included.
QString ReadingDateFilter() {
    return QStringLiteral("Reading_Date BETWEEN ?1 AND ?2");
}

// A readings value as the charts plot it: Null reads NaN (left out of the
// lines), numbers as stored. One call into the statement for a value that
// is not 0; only a 0 is asked whether it was Null.
double FieldToDouble(sqlite3_stmt* st, int column) {
    const double v = sqlite3_column_double(st, column);
    if (v != 0.0) return v;
    // sqlite3_column_double gives 0.0 for Null, so only a 0 needs the type check; a stored 0 stays
    // 0.
    return sqlite3_column_type(st, column) == SQLITE_NULL ? std::nan("") : v;
}

// Owns one prepared statement, which the destructor finalizes. A failed prepare throws DbError, so
// a Rows object always holds a statement.
class Rows {
  public:
    Rows(SqliteDb& db, const QString& sql) {
        const QByteArray utf = sql.toUtf8();
        if (sqlite3_prepare_v2(db.handle(), utf.constData(), int(utf.size()), &m_st, nullptr) !=
            SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db.handle())));
        m_db = db.handle();
    }
    ~Rows() { sqlite3_finalize(m_st); }
    void bind(int i, const QString& text) {
        const QByteArray b = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the local QByteArray may go when bind
        // returns.
        sqlite3_bind_text(m_st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    bool step() {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // Any result other than a row or the end throws DbError with the connection's message.
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    // A column's text and its length in bytes, with one call into the
    // statement. The bytes are read as stored (not copied to add a
    // terminating zero, as a text with its end marked would be).
    std::pair<const char*, int> text(int c) const {
        sqlite3_value* v = sqlite3_column_value(m_st, c);
        const char* t = reinterpret_cast<const char*>(sqlite3_value_blob(v));
        const int n = sqlite3_value_bytes(v);
        // A Null column has no blob and reads as an empty text of length 0. The pointer is valid
        // only until the next step.
        return {t ? t : "", t ? n : 0};
    }
    double real(int c) const { return sqlite3_column_double(m_st, c); }
    // A Null column reads NaN.
    double value(int c) const { return FieldToDouble(m_st, c); }

  private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_st = nullptr;
};

// Room for the rest of the window's rows, judged from the days the rows
// read so far cover (reserved room that stays unused costs no memory), so
// the row arrays are not copied again and again as they grow.
void ReserveRows(ProfileWindow& w, const QDate& at, const QDate& to) {
    const size_t read = w.x.size();
    // The first call, made with no rows read, reserves 256.
    size_t rows = 256;
    if (read > 0) {
        const qint64 covered = std::max<qint64>(1, w.first.date.daysTo(at) + 1);
        const qint64 window = std::max<qint64>(covered, w.first.date.daysTo(to) + 1);
        // For example, 1000 rows covering 10 of 30 days give 1000 × 30 / 10 × 1.05 + 64 = 3214,
        // which is above the floor of 2000. The estimate is capped at 1e8.
        const double estimate = double(read) * double(window) / double(covered) * 1.05 + 64;
        rows = std::max(2 * read, size_t(std::min(estimate, 1e8)));
    }
    w.x.reserve(rows);
    // values holds columns entries per row, one row after another.
    w.values.reserve(rows * size_t(w.columns));
}

QString ColumnList(const QStringList& columns) {
    // Date and time come first, so value column c is result column c + 2, as the readers expect.
    QString s = QStringLiteral("Reading_Date, Reading_Time");
    for (const QString& c : columns) s += QStringLiteral(", ") + QuoteIdent(c);
    return s;
}

}  // namespace

QString ReadAirPlantAxis(int tempType) {
    return ExtraSensorAxisTitle(tempType);
}

QString AirPlantLineName(SqliteDb& db, qint64 profileId) {
    const ProfileDetails details = ReadProfileDetails(db, profileId);
    // When the profile has no row, the name is empty.
    return details.found ? ExtraSensorLineName(details.tempType) : QString();
}

bool IsReadingsValueColumn(const QString& name) {
    // Column names are put into the SQL text, so only Depth_1..Depth_10, Temp_1..Temp_10 and the
    // three named columns are allowed. The anchors make "Depth_11" fail.
    static const QRegularExpression re(
        QStringLiteral("^(Depth_([1-9]|10)|Temp_([1-9]|10)|Batt_Voltage|Temp_Sensor|Rain_Gauge)$"));
    return re.match(name).hasMatch();
}

ProfileWindow LoadProfileWindow(SqliteDb& db, qint64 profileId, const QDate& from, const QDate& to,
                                const QStringList& columns) {
    // Every name is checked before any statement is prepared.
    for (const QString& c : columns)
        if (!IsReadingsValueColumn(c))
            throw DbError(QStringLiteral("Not a readings column: %1").arg(c));
    const QString table = QuoteIdent(ReadingsTableName(profileId));
    const QString cols = ColumnList(columns);
    auto readMoment = [](Rows& r, DateCache& dates, Moment& m) {
        const auto [d, dn] = r.text(0);
        const auto [t, tn] = r.text(1);
        m.date = dates.get(d, dn);
        m.time = FastTime(t, tn);
    };
    // A long window is read in pieces of whole days side by side, each on
    // a connection of its own; the pieces' rows follow one another in time.
    // Each piece but the last ends before the next one's first date, so
    // together they read exactly the dates from..to.
    const int days = int(std::max<qint64>(1, from.daysTo(to) + 1));
    std::vector<SqliteDb*> connections{&db};
    // ReadingPieces allows up to four pieces. count is taken from the connections actually
    // obtained.
    const int wanted = ReadingPieces(days);
    if (wanted > 1)
        for (SqliteDb* reader : db.readers(size_t(wanted - 1))) connections.push_back(reader);
    const int count = int(connections.size());
    std::vector<ProfileWindow> pieces(static_cast<size_t>(count));
    ParallelFor(size_t(count), [&](size_t i) {
        // With 30 days and 4 pieces, the starts are from + 0, 7, 15 and 22. Each piece but the
        // last reads up to the next start, excluding it; the last reads through to, inclusive.
        const QDate start = from.addDays(qint64(days) * qint64(i) / count);
        const bool last = int(i) == count - 1;
        const QDate end = last ? to : from.addDays(qint64(days) * qint64(i + 1) / count);
        ProfileWindow& w = pieces[i];
        w.columns = int(columns.size());
        Rows r(*connections[i],
               QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY Reading_Date, Reading_Time")
                   .arg(cols, table,
                        last ? ReadingDateFilter()
                             : QStringLiteral("Reading_Date >= ?1 AND Reading_Date < ?2")));
        r.bind(1, DbDate(start));
        r.bind(2, DbDate(end));
        DateCache dates;
        Moment m;
        while (r.step()) {
            readMoment(r, dates, m);
            if (w.x.empty()) w.first = m;
            // ReserveRows runs only when capacity is reached, and estimates from the dates this
            // piece has read so far.
            if (w.x.size() == w.x.capacity()) ReserveRows(w, m.date, end);
            w.x.push_back(DayNumberAt(dates.dayStart, m.time));
            const size_t at = w.values.size();
            // The row is added with resize and then filled in place through a pointer, with no
            // temporary row.
            w.values.resize(at + size_t(w.columns));
            double* row = w.values.data() + at;
            for (int c = 0; c < w.columns; ++c) row[c] = r.value(c + 2);
        }
        // m still holds the piece's last row.
        if (!w.x.empty()) w.last = m;
    });
    size_t rows = 0;
    for (const ProfileWindow& p : pieces) rows += p.rows();
    // Piece 0 is the base, and room for the total is reserved once. The later pieces are appended
    // in index order, which is time order. Empty pieces are skipped, and first comes from the
    // first piece that has rows.
    ProfileWindow w = std::move(pieces[0]);
    w.x.reserve(rows);
    w.values.reserve(rows * size_t(w.columns));
    for (size_t i = 1; i < pieces.size(); ++i) {
        const ProfileWindow& p = pieces[i];
        if (p.x.empty()) continue;
        if (w.x.empty()) w.first = p.first;
        w.last = p.last;
        w.x.insert(w.x.end(), p.x.begin(), p.x.end());
        w.values.insert(w.values.end(), p.values.begin(), p.values.end());
    }
    DateCache dates;
    // Runs on the main connection after the parallel read. It returns false when no row exists,
    // and then leaves the moment and values unchanged.
    auto neighbour = [&](const QString& sql, const QDate& day, Moment& at,
                         std::vector<double>& vals) {
        Rows r(db, sql.arg(cols, table));
        r.bind(1, DbDate(day));
        if (!r.step()) return false;
        readMoment(r, dates, at);
        vals.resize(size_t(w.columns));
        for (int c = 0; c < w.columns; ++c) vals[size_t(c)] = r.value(c + 2);
        return true;
    };
    // The nearest reading on a date before from, and then the nearest one on a date after to.
    w.hasBefore = neighbour(QStringLiteral("SELECT %1 FROM %2 WHERE Reading_Date < ?1 "
                                           "ORDER BY Reading_Date DESC, Reading_Time DESC LIMIT 1"),
                            from, w.beforeAt, w.beforeValues);
    w.hasAfter = neighbour(QStringLiteral("SELECT %1 FROM %2 WHERE Reading_Date > ?1 "
                                          "ORDER BY Reading_Date ASC, Reading_Time ASC LIMIT 1"),
                           to, w.afterAt, w.afterValues);
    return w;
}

int ReadingPieces(int days) {
    // One piece per full week, from one to four; for example, 30 days give four and 10 days give
    // one.
    return std::clamp(days / 7, 1, 4);
}

PercepWindow LoadPercepWindow(SqliteDb& db, qint64 blockId, const QDate& from, const QDate& to) {
    PercepWindow p;
    const QString column = PercepColumnName(blockId);
    // A block whose irrigation column is missing has no irrigation stored.
    const QString irr = db.hasColumn(QStringLiteral("Percep"), column) ? QuoteIdent(column)
                                                                       : QStringLiteral("NULL");
    Rows r(db, QStringLiteral("SELECT Percep_Date, Rain, %1 FROM Percep WHERE "
                              "Percep_Date BETWEEN ?1 AND ?2 ORDER BY Percep_Date")
                   .arg(irr));
    r.bind(1, DbDate(from));
    r.bind(2, DbDate(to));
    while (r.step()) {
        const auto [t, tn] = r.text(0);
        const QDate d = DateCache::Parse(t, tn);
        // A row whose date does not parse is skipped as a whole, so x, rain and irrigation stay
        // the same length.
        if (!d.isValid()) continue;
        const double rain = r.value(1), irrigation = r.value(2);
        p.x.push_back(ToDayNumber(d, QTime(0, 0, 0)));
        // A Null is plotted as a 0 bar, but the maxima count only non-Null values; value_or seeds
        // each maximum with the first such value.
        p.rain.push_back(std::isnan(rain) ? 0.0 : rain);
        p.irrigation.push_back(std::isnan(irrigation) ? 0.0 : irrigation);
        if (!std::isnan(rain)) p.maxRain = std::max(p.maxRain.value_or(rain), rain);
        if (!std::isnan(irrigation))
            p.maxIrrigation = std::max(p.maxIrrigation.value_or(irrigation), irrigation);
    }
    return p;
}

QString BlockCultivarCaption(SqliteDb& db, qint64 blockId) {
    Statement st = db.prepare(
        QStringLiteral("SELECT Block_Desc, Cultivar_Desc FROM Block INNER JOIN Cultivar ON "
                       "Cultivar.Cultivar_No = Block.Cultivar_No WHERE Block_ID = ?1"));
    st.bind(1, blockId);
    // The caption starts with " (" because it follows the profile id in the Depth chart title. A
    // block with no Cultivar match gets the fallback text.
    if (st.step())
        return QStringLiteral(" (") + st.toText(0) + QStringLiteral(" - ") + st.toText(1) +
               QStringLiteral(")");
    return QStringLiteral(" (") + LoadText(535);
}

GaugeUnit BlockGaugeUnit(SqliteDb& db, qint64 blockId) {
    GaugeUnit g;
    Statement st = db.prepare(QStringLiteral(
        "SELECT b.Irr_Reccom_ID, r.Irr_Reccom_Unit, r.Irr_Reccom_ID FROM Block b LEFT JOIN "
        "Irr_Reccom r ON r.Irr_Reccom_ID = b.Irr_Reccom_ID WHERE b.Block_ID = ?1"));
    st.bind(1, blockId);
    // The LEFT JOIN returns the block row even without a matching Irr_Reccom row. found tests the
    // joined id in column 2, while id comes from the block. A missing block leaves the default
    // GaugeUnit.
    if (st.step()) {
        g.id = st.toInt(0);
        g.found = !st.isNull(2);
        g.unit = st.toText(1);
    }
    return g;
}

ProfileDetails ReadProfileDetails(SqliteDb& db, qint64 profileId) {
    ProfileDetails d;
    Statement st = db.prepare(QStringLiteral(
        "SELECT Hardware_ID, AVEWeight, temp_type, Plant_Range_Volt, Plant_Range_Dist, URAW, "
        "LRAW, ROOTURAW, ROOTLRAW FROM Profile WHERE Profile_ID = ?1"));
    st.bind(1, profileId);
    // When the profile has no row, the default details are returned with found false.
    if (!st.step()) return d;
    d.found = true;
    d.hardwareId = st.isNull(0) ? 0 : int(st.toInt(0));
    d.aveWeight = Val(ToInvariantDecimal(st.value(1)));
    d.tempType = int(st.toInt(2));
    const double volt = st.toDouble(3);
    // plantFactor is distance per volt; for example, 2 and 4 give 0.5. It is 0 when the voltage is
    // not positive.
    d.plantFactor = volt > 0 ? st.toDouble(4) / volt : 0.0;
    d.uraw = st.toDouble(5);
    d.lraw = st.toDouble(6);
    d.rooturaw = st.toDouble(7);
    d.rootlraw = st.toDouble(8);
    return d;
}

std::vector<CultivarStage> LoadWindowStages(SqliteDb& db, qint64 blockId, const QDate& from,
                                            const QDate& to) {
    const qint64 cultivar =
        db.scalar(QStringLiteral("SELECT Cultivar_No FROM Block WHERE Block_ID = ?1"), {blockId})
            .toLongLong();
    // A missing block or a Null cultivar reads 0 and gives no stages.
    if (cultivar == 0) return {};
    return StagesForWindow(LoadCultivarStages(db, cultivar), from, to);
}

std::vector<qint64> BlockProfiles(SqliteDb& db, qint64 blockId) {
    std::vector<qint64> ids;
    Statement st = db.prepare(
        QStringLiteral("SELECT Profile_ID FROM Block_Profile WHERE Block_ID = ?1 ORDER BY rowid"));
    st.bind(1, blockId);
    while (st.step() && ids.size() < 3) ids.push_back(st.toInt(0));
    return ids;
}

QString ExtraSensorAxisTitle(int tempType) {
    // Type 0 is temperature with the unit setting, type 1 is Fytomark, and any other type gets an
    // empty title.
    if (tempType == 0)
        return LoadText(146) + QLatin1Char(' ') +
               GetSetting(SettingsRoot::AppTitle, QStringLiteral("Units"),
                          QStringLiteral("TempUnit"), QString());
    if (tempType == 1) return QStringLiteral("Fytomark (um)");
    return QString();
}

QString ExtraSensorLineName(int tempType) {
    // The same choice as ExtraSensorAxisTitle, without the unit.
    if (tempType == 0) return LoadText(146);
    if (tempType == 1) return QStringLiteral("Fytomark (um)");
    return QString();
}

}  // namespace tilm
