/*
 * Presents a season's days as a Qt table model. Column 0 holds the day's short locale date, column
 * 1 sits under the rain heading, and each later column under one block column's name. LoadPrecGrid
 * replaces the whole grid inside a model reset and drives the progress indicator. RefreshDayRow
 * rereads a single day and marks it refreshed, which changes the fallback text its empty values
 * get. headers() supplies both headerData and callers that want all titles as a list.
 */
#include "percepmodel.h"

#include <QLocale>

#include "mlstrings.h"
#include "progress.h"

namespace tilm {

QString PercepDayText(const QDate& day) {
    return QLocale::system().toString(day, QLocale::ShortFormat);
}

PercepDaysModel::PercepDaysModel(QObject* parent) : QAbstractTableModel(parent) {}

void PercepDaysModel::LoadPrecGrid(SqliteDb& db, const QDate& first, const QDate& last) {
    std::vector<PercepBlockColumn> blocks = ReadPercepBlockColumns(db);
    // Counts the days of the range with both ends included, e.g. 1 to 3 March gives 3 steps. An
    // invalid or reversed range gives 0 steps.
    const int steps =
        first.isValid() && last.isValid() && first <= last ? int(first.daysTo(last)) + 1 : 0;
    ProgressSetSteps(steps);
    ProgressShow();
    // The rows are read before beginResetModel, so views keep the old grid during the read and the
    // reset only swaps in finished data. ProgressStep then advances once per row as rows are moved
    // in below.
    std::vector<PercepDayRow> rows = LoadSeasonDays(db, blocks, first, last);
    beginResetModel();
    m_blocks = std::move(blocks);
    m_rainHeading = RainHeading();
    m_days.clear();
    m_days.reserve(rows.size());
    for (PercepDayRow& r : rows) {
        // A full load starts every row as not refreshed.
        m_days.push_back(Day{std::move(r), false});
        ProgressStep();
    }
    endResetModel();
    ProgressHide();
}

void PercepDaysModel::RefreshDayRow(SqliteDb& db, int row) {
    if (row < 0 || row >= rowCount()) return;
    PercepDayRow fresh = LoadPercepDayRow(db, m_blocks, m_days[size_t(row)].row.day);
    // A day without a stored row leaves the grid row untouched, including its refreshed flag.
    if (!fresh.hasRow) return;
    m_days[size_t(row)] = Day{std::move(fresh), true};
    // Only this row's cells, from the date column to the last block column, are reported as
    // changed.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QDate PercepDaysModel::day(int row) const {
    if (row < 0 || row >= rowCount()) return QDate();
    return m_days[size_t(row)].row.day;
}

QStringList PercepDaysModel::headers() const {
    QStringList h{LoadText(37), m_rainHeading};
    for (const PercepBlockColumn& b : m_blocks) h << b.name;
    return h;
}

int PercepDaysModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_days.size());
}

int PercepDaysModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_blocks.size()) + 2;
}

QVariant PercepDaysModel::data(const QModelIndex& index, int role) const {
    // Only display text is served; any other role or an out-of-range index gives an empty variant.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() ||
        index.column() >= columnCount())
        return QVariant();
    const Day& d = m_days[size_t(index.row())];
    if (index.column() == 0) return PercepDayText(d.row.day);
    if (!d.row.hasRow) return QString();
    // Column 1, under the rain heading, maps to values[0], and column k maps to values[k-1].
    const size_t v = size_t(index.column() - 1);
    if (v >= d.row.values.size()) return QString();
    // Refreshed rows pass an empty fallback to PercepNumberText where fully loaded rows pass "0".
    return PercepNumberText(d.row.values[v], d.refreshed ? QString() : QStringLiteral("0"));
}

QVariant PercepDaysModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    // Rows have no header text; only horizontal sections are titled.
    if (orientation == Qt::Vertical) return QVariant();
    const QStringList h = headers();
    return section >= 0 && section < h.size() ? QVariant(h[section]) : QVariant();
}

}  // namespace tilm
