/*
 * Loads and draws the Depth chart. DepthSlots maps each 10 cm slot in a profile's depth table to
 * the readings column of the sensor that measures there. LoadDepthChartData reads those columns at
 * two moments, plus their MIN and MAX over the readings between the moments, into per-slot vectors
 * filled with NaN. DrawDepthGraph then labels a depth axis deepest first, and AddDepthGraphSeries
 * plots four line series on it. The index of a slot in levels is the index used by every per-slot
 * vector.
 */
#include "depthchart.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "graphdata.h"
#include "graphstyle.h"
#include "mlstrings.h"
#include "modgen.h"
#include "progress.h"
#include "sensortables.h"

namespace tilm {

namespace {

// The locale's long time format without its time zone ("t", with the
// blank or brackets around it): a logger's times are its local wall-clock
// times, which carry no zone.
QString TimeFormatWithoutZone(const QLocale& locale) {
    // Each unquoted zone letter is first swapped for a 0x1 mark, so the expression below can drop
    // it together with its blank or brackets. A 't' inside quoted literal text is left untouched.
    const QChar zone(0x1);
    QString format;
    bool quoted = false;
    for (const QChar c : locale.timeFormat(QLocale::LongFormat)) {
        // Apostrophes toggle quoting, so letters between them are kept as text.
        if (c == QLatin1Char('\'')) quoted = !quoted;
        format += !quoted && c == QLatin1Char('t') ? zone : c;
    }
    // For example, "h:mm:ss AP t" becomes "h:mm:ss AP \x01", and removing the " \x01" field leaves
    // "h:mm:ss AP"; "(t)" is removed the same way.
    static const QRegularExpression zoneField(QStringLiteral("\\s*\\(?\\x01+\\)?"));
    return format.remove(zoneField).trimmed();
}

double ValueOrNaN(const Statement& st, int c) {
    const QVariant v = st.value(c);
    // A Null value reads NaN, so that slot gets no point rather than a 0.
    return v.isNull() ? std::nan("") : st.toDouble(c);
}

}  // namespace

std::vector<DepthSlot> DepthSlots(SqliteDb& db, qint64 profileId) {
    DepthSlotTable table;
    LoadDepthSlotTable(table, profileId, db);
    const ProbeGeometry g = ReadProbeGeometry(db, profileId);
    std::vector<DepthSlot> levels;
    // m is the number of slots, not counting the empty trailing element.
    const int m = int(table.size()) - 1;  // the last element is always empty
    for (int j = 0; j < m; ++j) levels.push_back(DepthSlot{table[size_t(j)].UnitLabel, 0});
    // Each slot reads the column of the sensor that measures at its depth.
    for (size_t k = 0; k < g.depths.size() && k < 10; ++k) {
        const int d = g.depths[k];
        // A sensor's position is senFact + depth, and only exact multiples of 10 name a slot. For
        // example, senFact 5 and depth 25 give 30, which is slot 3 (index 2), read from
        // Depth_(k+1). When two sensors land on one slot, the later one wins.
        if (!SensorIsActive(g.senFact, d)) continue;
        const int at = g.senFact + d;
        if (at % 10 != 0) continue;
        const int j = at / 10;
        if (j >= 1 && j <= m && table[size_t(j - 1)].Active)
            levels[size_t(j - 1)].column = int(k) + 1;
    }
    while (!levels.empty() && levels.back().column == 0) levels.pop_back();
    return levels;
}

QString ReadingTimeFilter(bool range) {
    // The range form compares (date, time) pairs, so the time only limits the rows on the two
    // boundary dates; whole days in between are fully included.
    return range ? QStringLiteral("(Reading_Date, Reading_Time) BETWEEN (?1, ?2) AND (?3, ?4)")
                 : QStringLiteral("Reading_Date = ?1 AND Reading_Time = ?2");
}

QStringList ReadingTimesOfDay(SqliteDb& db, qint64 profileId, const QDate& date) {
    QStringList times;
    // An id that is not positive, or a missing readings table, returns an empty list before any
    // statement is prepared.
    if (profileId <= 0 || !db.hasTable(ReadingsTableName(profileId))) return times;
    Statement st = db.prepare(
        QStringLiteral("SELECT Reading_Time FROM %1 WHERE Reading_Date = ?1 ORDER BY Reading_Time")
            .arg(QuoteIdent(ReadingsTableName(profileId))));
    st.bind(1, DbDate(date));
    while (st.step()) times << DbTime(ParseDbTime(st.toText(0)));
    return times;
}

QString DepthMomentName(const DepthMoment& m) {
    const QLocale locale;
    return locale.toString(m.date, QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(m.time, TimeFormatWithoutZone(locale));
}

DepthChartData LoadDepthChartData(SqliteDb& db, qint64 blockId, qint64 profileId,
                                  const DepthMoment& first, const DepthMoment& second) {
    DepthChartData d;
    d.profileId = profileId;
    d.caption = BlockCultivarCaption(db, blockId);
    d.levels = DepthSlots(db, profileId);
    d.moments[0] = first;
    d.moments[1] = second;
    const size_t n = d.levels.size();
    // All four vectors start as n NaNs, so slots without a sensor and moments without a row stay
    // empty.
    for (auto* v : {&d.at[0], &d.at[1], &d.low, &d.high}) v->assign(n, std::nan(""));
    // Three steps: one for each moment's row and one for the range. When no slot or no table
    // exists, no step is taken before the hide.
    ProgressSetSteps(3);
    ProgressShow();
    const QString table = QuoteIdent(ReadingsTableName(profileId));
    QStringList columns, ranges;
    for (const DepthSlot& s : d.levels) {
        // A slot without a sensor still selects Depth_1, so result column k stays slot k. Its
        // value is ignored by the column > 0 checks below.
        const QString c = QStringLiteral("Depth_%1").arg(s.column > 0 ? s.column : 1);
        columns << c;
        ranges << QStringLiteral("MIN(%1), MAX(%1)").arg(c);
    }
    if (n > 0 && db.hasTable(ReadingsTableName(profileId))) {
        for (int i = 0; i < 2; ++i) {
            Statement st = db.prepare(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1")
                    .arg(columns.join(QStringLiteral(", ")), table, ReadingTimeFilter(false)));
            st.bind(1, DbDate(d.moments[i].date));
            st.bind(2, DbTime(d.moments[i].time));
            if (st.step())
                for (size_t k = 0; k < n; ++k)
                    if (d.levels[k].column > 0) d.at[i][k] = ValueOrNaN(st, int(k));
            ProgressStep();
        }
        // Between the two moments, whichever the user set first.
        const DepthMoment& a = std::min(first, second);
        const DepthMoment& b = second < first ? first : second;
        Statement st =
            db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                           .arg(ranges.join(QStringLiteral(", ")), table, ReadingTimeFilter(true)));
        st.bind(1, DbDate(a.date));
        st.bind(2, DbTime(a.time));
        st.bind(3, DbDate(b.date));
        st.bind(4, DbTime(b.time));
        if (st.step())
            for (size_t k = 0; k < n; ++k) {
                if (d.levels[k].column == 0) continue;
                // The results come in pairs: slot k's MIN is at 2k and its MAX at 2k + 1 (slot 1
                // at 2 and 3). An aggregate over no rows still returns one row of Nulls, which
                // read NaN.
                d.low[k] = ValueOrNaN(st, int(2 * k));
                d.high[k] = ValueOrNaN(st, int(2 * k + 1));
            }
        ProgressStep();
    }
    ProgressHide();
    return d;
}

void AddDepthGraphSeries(ChartControl& chart, const DepthChartData& d, bool markers) {
    const int deepest = int(d.levels.size()) - 1;
    auto points = [&](const std::vector<double>& values, QVector<double>& x, QVector<double>& y) {
        x.clear();
        y.clear();
        // From the deepest slot up, so the points stand in position order.
        for (int k = deepest; k >= 0; --k) {
            if (d.levels[size_t(k)].column == 0 || std::isnan(values[size_t(k)])) continue;
            x.push_back(values[size_t(k)]);
            y.push_back(deepest - k);
        }
    };
    QVector<double> x, y;
    for (int i = 0; i < 2; ++i) {
        const QString key = QStringLiteral("Date%1").arg(i + 1);
        // Moment i's look comes from the settings keys Date1/Date2 with the suffixes Sym, Col and
        // Sty.
        const int symbol = CodeSetting(key + QStringLiteral("Sym"));
        const int s = chart.addSeries(DepthMomentName(d.moments[i]), SeriesKind::Line, 1);
        chart.setSeriesLook(s, SeriesLook{ColourSetting(key + QStringLiteral("Col")), 2,
                                          CodeSetting(key + QStringLiteral("Sty")), symbol});
        // The symbol is part of the look either way; markers decides only whether it is drawn.
        chart.setSeriesMarker(s, markers ? symbol : 0);
        points(d.at[i], x, y);
        chart.setSeriesPoints(s, x, y);
    }
    for (const auto* values : {&d.low, &d.high}) {
        const int s = chart.addSeries(
            values == &d.low ? QStringLiteral("Min") : QStringLiteral("Max"), SeriesKind::Line, 1);
        // Min and Max share one black dotted look with circles, so only their names tell them
        // apart.
        chart.setSeriesLook(s, SeriesLook{Qt::black, 2, kStyleDotted, kSymbolCircle});
        chart.setSeriesMarker(s, markers ? kSymbolCircle : 0);
        points(*values, x, y);
        chart.setSeriesPoints(s, x, y);
    }
}

void DrawDepthGraph(ChartControl& chart, const DepthChartData& d, bool legend, bool markers) {
    chart.clear();
    chart.setBusy(true);
    chart.setTitle(LoadText(526) + QString::number(d.profileId) + d.caption);
    QStringList labels;
    // Labels run deepest first to match the y positions 0..deepest that AddDepthGraphSeries gives;
    // one empty label follows the shallowest.
    for (int k = int(d.levels.size()) - 1; k >= 0; --k) labels << d.levels[size_t(k)].label;
    labels << QString();
    chart.setDepthAxis(LoadText(139), labels, QStringLiteral("Volume"));
    chart.setLegendVisible(legend);
    AddDepthGraphSeries(chart, d, markers);
    // The chart is redrawn once after all series are added, and busy is cleared last.
    chart.redraw();
    chart.setBusy(false);
}

}  // namespace tilm
