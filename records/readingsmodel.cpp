#include "readingsmodel.h"

#include <limits>

#include "modgen.h"

namespace tilm {

namespace {
constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

std::optional<double> present(double v) {
    if (std::isnan(v)) return std::nullopt;
    return v;
}
}  // namespace

ReadingsModel::ReadingsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReadingsModel::clear() {
    beginResetModel();
    m_db = nullptr;
    m_profileId = 0;
    m_layout = ReadingsGridLayout{};
    m_ids.clear();
    m_pages.clear();
    endResetModel();
}

void ReadingsModel::BuildReadingsGridHeader(SqliteDb& db, qint64 profileId, qint64 blockId) {
    beginResetModel();
    m_db = &db;
    m_profileId = profileId;
    m_layout = ReadReadingsGridLayout(db, profileId, blockId);
    m_ids.clear();
    m_pages.clear();
    endResetModel();
}

int ReadingsModel::LoadReadings(SqliteDb& db, qint64 profileId, qint64 blockId, const QDate& from,
                                const QDate& to) {
    ReadingsGridLayout layout = ReadReadingsGridLayout(db, profileId, blockId);
    std::vector<qint64> ids;
    {
        // Served by the table's (Reading_Date, Reading_Time) index alone.
        Statement st =
            db.prepare(QStringLiteral("SELECT ID FROM %1 WHERE Reading_Date BETWEEN ?1 AND ?2 "
                                      "ORDER BY Reading_Date, Reading_Time")
                           .arg(QuoteIdent(ReadingsTableName(profileId))));
        st.bind(1, DbDate(from)).bind(2, DbDate(to));
        while (st.step()) ids.push_back(st.toInt(0));
    }
    beginResetModel();
    m_db = &db;
    m_profileId = profileId;
    m_layout = std::move(layout);
    m_ids = std::move(ids);
    m_pages.clear();
    endResetModel();
    return int(m_ids.size());
}

qint64 ReadingsModel::readingId(int row) const {
    if (row < 0 || row >= int(m_ids.size())) return 0;
    return m_ids[size_t(row)];
}

QString ReadingsModel::selectColumns() const {
    QStringList cols{QStringLiteral("ID"), QStringLiteral("Reading_Date"),
                     QStringLiteral("Reading_Time")};
    const int n = m_layout.sensorCount;
    for (int k = 1; k <= n; ++k) cols << QStringLiteral("Depth_%1").arg(k);
    for (int k = 1; k <= n; ++k) cols << QStringLiteral("Temp_%1").arg(k);
    cols << QStringLiteral("Batt_Voltage") << QStringLiteral("Temp_Sensor")
         << QStringLiteral("Rain_Gauge");
    return cols.join(QStringLiteral(", "));
}

void ReadingsModel::readRow(Statement& st, Row& row) const {
    row.date = st.toText(1);
    row.time = st.toText(2);
    if (row.date != m_lastDate) {
        m_lastDate = row.date;
        m_lastDateText = ReadingDateText(row.date);
    }
    row.dateText = m_lastDateText;
    const int values = 2 * m_layout.sensorCount + 3;
    row.values.assign(size_t(values), kNull);
    for (int i = 0; i < values; ++i)
        if (!st.isNull(3 + i)) row.values[size_t(i)] = st.toDouble(3 + i);
    row.loaded = true;
}

void ReadingsModel::loadPage(int page) const {
    if (int(m_pages.size()) >= kMaxPages) m_pages.clear();
    const int first = page * kPageSize;
    const int count = std::min(kPageSize, int(m_ids.size()) - first);
    Page rows(size_t(std::max(count, 0)));
    if (count > 0 && m_db) {
        QString marks;
        for (int i = 1; i <= count; ++i) {
            if (i > 1) marks += QLatin1Char(',');
            marks += QLatin1Char('?');
        }
        Statement st = m_db->prepare(
            QStringLiteral("SELECT %1 FROM %2 WHERE ID IN (%3)")
                .arg(selectColumns(), QuoteIdent(ReadingsTableName(m_profileId)), marks));
        std::unordered_map<qint64, int> where;
        where.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            const qint64 id = m_ids[size_t(first + i)];
            st.bindInt(i + 1, id);
            where.emplace(id, i);
        }
        while (st.step()) {
            const auto it = where.find(st.toInt(0));
            if (it != where.end()) readRow(st, rows[size_t(it->second)]);
        }
    }
    m_pages[page] = std::move(rows);
}

const ReadingsModel::Row& ReadingsModel::rowAt(int row) const {
    const int page = row / kPageSize;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        loadPage(page);
        it = m_pages.find(page);
    }
    return it->second[size_t(row % kPageSize)];
}

QString ReadingsModel::cellText(const Row& r, int column) const {
    const int n = m_layout.sensorCount;
    if (column == 0) return r.dateText;
    if (column == 1) return ReadingTimeText(r.time);
    if (column == m_layout.depthFactColumn()) return QString::number(m_layout.senFact);
    if (column == m_layout.rainColumn()) {
        const std::optional<double> raw = present(r.values[size_t(2 * n + 2)]);
        if (!raw) return QString();
        return ReadingNumberText(RainGaugeShown(m_layout.rain, *raw));
    }
    int value;  // index into values
    if (column < n + 2)
        value = column - 2;  // moisture
    else
        value = column - 3;  // temperatures, battery, sensor
    if (value < 0 || value >= int(r.values.size())) return QString();
    return ReadingNumberText(present(r.values[size_t(value)]));
}

QStringList ReadingsModel::rowTexts(int row) const {
    QStringList cells;
    if (row < 0 || row >= rowCount()) return cells;
    const Row& r = rowAt(row);
    for (int c = 0; c < columnCount(); ++c) cells << (r.loaded ? cellText(r, c) : QString());
    return cells;
}

QString ReadingsModel::copyText(int rowA, int rowB) const {
    const int first = std::max(0, std::min(rowA, rowB));
    const int last = std::min(rowCount() - 1, std::max(rowA, rowB));
    std::vector<QStringList> rows;
    for (int r = first; r <= last; ++r) rows.push_back(rowTexts(r));
    return ReadingsCopyText(m_layout.headers, rows);
}

void ReadingsModel::RefreshReadingRow(int row) {
    if (row < 0 || row >= rowCount() || !m_db) return;
    const auto it = m_pages.find(row / kPageSize);
    if (it != m_pages.end()) {
        Statement st =
            m_db->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?1")
                              .arg(selectColumns(), QuoteIdent(ReadingsTableName(m_profileId))));
        st.bind(1, m_ids[size_t(row)]);
        if (st.step()) readRow(st, it->second[size_t(row % kPageSize)]);
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ReadingsModel::DeleteReadingRows(int rowA, int rowB) {
    const int first = std::max(0, std::min(rowA, rowB));
    const int last = std::min(rowCount() - 1, std::max(rowA, rowB));
    if (first > last || !m_db) return;
    const std::vector<qint64> ids(m_ids.begin() + first, m_ids.begin() + last + 1);
    DeleteReadings(*m_db, m_profileId, ids);
    beginRemoveRows(QModelIndex(), first, last);
    m_ids.erase(m_ids.begin() + first, m_ids.begin() + last + 1);
    m_pages.clear();
    endRemoveRows();
}

int ReadingsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_ids.size());
}

int ReadingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_layout.columnCount();
}

QVariant ReadingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    if (role == IdRole) return m_ids[size_t(index.row())];
    if (role != Qt::DisplayRole) return QVariant();
    try {
        const Row& r = rowAt(index.row());
        if (!r.loaded) return QVariant();
        return cellText(r, index.column());
    } catch (const DbError&) {
        // Views ask while painting, where no error may pass; the page is read
        // again at the next request, and commands that read rows report it.
        return QVariant();
    }
}

QVariant ReadingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section >= 0 && section < m_layout.headers.size()) return m_layout.headers[section];
        return QVariant();
    }
    return section + 1;
}

}  // namespace tilm
