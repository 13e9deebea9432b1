/*
 * Serves one profile's readings to views without reading every row up front. Opening reads only
 * the period's reading IDs; rowAt maps a row to a page of kPageSize rows, and loadPage reads that
 * page with one prepared statement that walks the date-time order from the page's first ID, then
 * reads by ID any row the walk missed. Up to kMaxPages pages are held at a time. Cell texts are
 * built on first display and rebuilt when the decimal symbol changes. Every reset goes through
 * forgetRows inside beginResetModel/endResetModel, so cached pages and statements always belong to
 * the current profile's table.
 */
#include "readingsmodel.h"

#include <limits>

#include "modgen.h"

namespace tilm {

namespace {
// A Null column value is stored in Row::values as NaN; present turns it back into an empty
// optional for the cell text.
constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

std::optional<double> present(double v) {
    if (std::isnan(v)) return std::nullopt;
    return v;
}
}  // namespace

ReadingsModel::ReadingsModel(QObject* parent) : QAbstractTableModel(parent) {}

// The statements are dropped along with the pages because they name the profile's table and select
// 2 x n + 6 columns for its sensor count. m_lastPage is cleared because it points into m_pages.
void ReadingsModel::forgetRows() {
    m_pages.clear();
    m_lastPageNumber = -1;
    m_lastPage = nullptr;
    m_pageStatement = Statement();
    m_rowStatement = Statement();
}

// With m_db null, loadPage reads nothing, and RefreshReadingRow and DeleteReadingRows return
// early.
void ReadingsModel::clear() {
    beginResetModel();
    forgetRows();
    m_db = nullptr;
    m_profileId = 0;
    m_layout = ReadingsGridLayout{};
    m_ids.clear();
    endResetModel();
}

void ReadingsModel::BuildReadingsGridHeader(SqliteDb& db, qint64 profileId, qint64 blockId) {
    // The layout is read before beginResetModel, so a read that throws never leaves a reset begun
    // without its end.
    ReadingsGridLayout layout = ReadReadingsGridLayout(db, profileId, blockId);
    beginResetModel();
    forgetRows();
    m_db = &db;
    m_profileId = profileId;
    m_layout = std::move(layout);
    // The depth offset is the same for every row, so its text is made once per opening.
    m_depthFactText = QString::number(m_layout.senFact);
    m_ids.clear();
    endResetModel();
}

int ReadingsModel::LoadReadings(SqliteDb& db, qint64 profileId, qint64 blockId, const QDate& from,
                                const QDate& to) {
    ReadingsGridLayout layout = ReadReadingsGridLayout(db, profileId, blockId);
    // The IDs are collected into a local list and only swapped in during the reset. BETWEEN
    // includes both ends, so from == to gives that one day's readings.
    ReadingIdList ids;
    {
        // Served by the table's (Reading_Date, Reading_Time) index alone, in
        // the order the pages are read in.
        Statement st =
            db.prepare(QStringLiteral("SELECT ID FROM %1 WHERE Reading_Date BETWEEN ?1 AND ?2 "
                                      "ORDER BY Reading_Date, Reading_Time, ID")
                           .arg(QuoteIdent(ReadingsTableName(profileId))));
        st.bind(1, DbDate(from)).bind(2, DbDate(to));
        while (st.step()) ids.append(st.toInt(0));
    }
    beginResetModel();
    forgetRows();
    m_db = &db;
    m_profileId = profileId;
    m_layout = std::move(layout);
    m_depthFactText = QString::number(m_layout.senFact);
    m_ids = std::move(ids);
    endResetModel();
    return m_ids.size();
}

// A row outside 0..rowCount()-1 gives 0 instead of an ID.
qint64 ReadingsModel::readingId(int row) const {
    if (row < 0 || row >= m_ids.size()) return 0;
    return m_ids.at(row);
}

// The column order fixes the indexes readRow uses: 0 ID, 1 date, 2 time, then the values from 3.
// With n = 4 this gives ID, date, time, Depth_1..4, Temp_1..4, Batt_Voltage, Temp_Sensor,
// Rain_Gauge: 14 columns, 11 of them values (2 x 4 + 3).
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

Statement& ReadingsModel::pageStatement() const {
    // A page: its first row, found by its ID, and the rows after it along
    // the date-time index.
    if (!m_pageStatement.isValid()) {
        const QString table = QuoteIdent(ReadingsTableName(m_profileId));
        // The statement is prepared on first use after each opening. ?1 is the page's first ID and
        // ?2 the page length. The row-value comparison breaks ties on ID, just as the ID query in
        // LoadReadings does. If that ID has since been deleted, the subquery yields NULL, no row
        // compares true, and the per-ID fallback in loadPage does all the work.
        m_pageStatement = m_db->prepare(
            QStringLiteral("SELECT %1 FROM %2 WHERE (Reading_Date, Reading_Time, ID) >= "
                           "(SELECT Reading_Date, Reading_Time, ID FROM %2 WHERE ID = ?1) "
                           "ORDER BY Reading_Date, Reading_Time, ID LIMIT ?2")
                .arg(selectColumns(), table));
    }
    return m_pageStatement;
}

Statement& ReadingsModel::rowStatement() const {
    if (!m_rowStatement.isValid())
        m_rowStatement =
            m_db->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?1")
                              .arg(selectColumns(), QuoteIdent(ReadingsTableName(m_profileId))));
    return m_rowStatement;
}

namespace {
// Resets a statement when the scope ends, so that no read stays open.
struct ResetAtEnd {
    Statement& st;
    // The reset runs in the destructor, so the cached statement is freed for its next bind even
    // when step or readRow throws.
    ~ResetAtEnd() { st.reset(); }
};
}  // namespace

// Many rows share a date, so the date is only re-formatted when the stored text changes. The
// isNull test forces formatting on the first call. The stored bytes are kept as a copy
// (toByteArray), not as the view.
void ReadingsModel::readRow(const Statement& st, Row& row) const {
    const QByteArrayView date = st.textView(1);
    if (date != m_lastDate || m_lastDate.isNull()) {
        m_lastDate = date.toByteArray();
        m_lastDateText = ReadingDateText(QString::fromUtf8(date));
    }
    row.dateText = m_lastDateText;
    row.timeText = ReadingTimeText(QString::fromUtf8(st.textView(2)));
    // Values are n moisture, n temperature, then battery, sensor and rain, read from statement
    // column 3 on; a Null becomes NaN.
    const int values = 2 * m_layout.sensorCount + 3;
    row.values.resize(size_t(values));
    for (int i = 0; i < values; ++i) row.values[size_t(i)] = st.toOptionalDouble(3 + i).value_or(kNull);
    // Clearing texts makes textsOf rebuild them after a reread, as RefreshReadingRow does.
    row.texts.clear();
    row.loaded = true;
}

// When the ID's reading is no longer in the table, false is returned and r is left as it was.
bool ReadingsModel::readRowById(int row, Row& r) const {
    Statement& st = rowStatement();
    const ResetAtEnd reset{st};
    st.bindInt(1, m_ids.at(row));
    if (!st.step()) return false;
    readRow(st, r);
    return true;
}

void ReadingsModel::loadPage(int page) const {
    // When the cap is reached, every held page is dropped rather than one evicted. The last-page
    // pointer is reset with them because it pointed into the map.
    if (int(m_pages.size()) >= kMaxPages) {
        m_pages.clear();
        m_lastPageNumber = -1;
        m_lastPage = nullptr;
    }
    const int first = page * kPageSize;
    // For page 3 with 900 IDs: first = 768, count = min(256, 132) = 132. A page past the end gets
    // count 0 and stays empty.
    const int count = std::max(0, std::min(kPageSize, m_ids.size() - first));
    Page rows(static_cast<size_t>(count));
    if (count > 0 && m_db) {
        const std::vector<qint64> ids = m_ids.ids(first, first + count - 1);
        Statement& st = pageStatement();
        const ResetAtEnd reset{st};
        st.bindInt(1, ids[0]).bindInt(2, count);
        int next = 0;
        // Each row's ID is searched for from the next expected slot onward. Example: expected IDs
        // 5, 7, 9 with a row 6 added since opening. With LIMIT 3 the walk yields 5, 6, 7; 6
        // matches no slot and is skipped, 5 and 7 are filled, and 9 is left for the by-ID read
        // below.
        while (next < count && st.step()) {
            // Rows come in the order of the IDs read at opening; a row
            // added or changed since then is passed over.
            const qint64 id = st.toInt(0);
            int at = next;
            while (at < count && ids[size_t(at)] != id) ++at;
            if (at == count) continue;
            readRow(st, rows[size_t(at)]);
            next = at + 1;
        }
        // Rows the walk did not meet (the table changed since the opening)
        // are read one by one; a row deleted since stays empty.
        for (int i = 0; i < count; ++i)
            if (!rows[size_t(i)].loaded) readRowById(first + i, rows[size_t(i)]);
    }
    // Inserting into the unordered_map leaves references to other held pages valid, so m_lastPage
    // stays usable.
    m_pages[page] = std::move(rows);
}

// For row 600: page 2, slot 88. A view asks for a row's cells one by one, so the last page's
// pointer avoids a map lookup per cell.
const ReadingsModel::Row& ReadingsModel::rowAt(int row) const {
    const int page = row / kPageSize;
    if (page != m_lastPageNumber || !m_lastPage) {
        auto it = m_pages.find(page);
        if (it == m_pages.end()) {
            loadPage(page);
            it = m_pages.find(page);
        }
        m_lastPageNumber = page;
        m_lastPage = &it->second;
    }
    return (*m_lastPage)[size_t(row % kPageSize)];
}

const QStringList& ReadingsModel::textsOf(const Row& r) const {
    // The symbol is compared on each call, so a change of the decimal setting rebuilds a row's
    // texts at its next display. The texts are mutable because rows are reached through const
    // references.
    const QChar symbol = DecimalSymbol();
    if (r.texts.isEmpty() || r.textsSymbol != symbol) {
        const int columns = columnCount();
        r.texts.clear();
        r.texts.reserve(columns);
        for (int c = 0; c < columns; ++c) r.texts << cellText(r, c);
        r.textsSymbol = symbol;
    }
    return r.texts;
}

// For n = 4: column 0 is the date, 1 the time, 2..5 moisture (values 0..3), 6 the depth offset,
// 7..10 temperature (values 4..7, column − 3), 11 battery, 12 sensor, 13 rain (value 10 = 2n + 2).
// That is 14 columns, 2n + 6.
QString ReadingsModel::cellText(const Row& r, int column) const {
    const int n = m_layout.sensorCount;
    if (column == 0) return r.dateText;
    if (column == 1) return r.timeText;
    if (column == m_layout.depthFactColumn()) return m_depthFactText;
    if (column == m_layout.rainColumn()) {
        // The stored rain value is scaled into the block's unit before formatting; a Null shows as
        // an empty cell.
        const std::optional<double> raw = present(r.values[size_t(2 * n + 2)]);
        if (!raw) return QString();
        return ReadingNumberText(RainGaugeShown(m_layout.rain, *raw));
    }
    int value;  // index into values
    if (column < n + 2)
        value = column - 2;  // moisture
    else
        value = column - 3;  // temperatures, battery, sensor
    // A row holding fewer values than its column needs gives an empty cell.
    if (value < 0 || value >= int(r.values.size())) return QString();
    return ReadingNumberText(present(r.values[size_t(value)]));
}

QStringList ReadingsModel::rowTexts(int row) const {
    QStringList cells;
    // Out of range gives an empty list. A row whose reading could not be read, for example deleted
    // since opening, gives one empty text per column.
    if (row < 0 || row >= rowCount()) return cells;
    const Row& r = rowAt(row);
    if (r.loaded) return textsOf(r);
    for (int c = 0; c < columnCount(); ++c) cells << QString();
    return cells;
}

QString ReadingsModel::copyText(int rowA, int rowB) const {
    // The ends are put in order and clamped: rowA 5, rowB 2 gives rows 2..5. With no rows, last is
    // −1 and only the header is copied.
    const int first = std::max(0, std::min(rowA, rowB));
    const int last = std::min(rowCount() - 1, std::max(rowA, rowB));
    std::vector<QStringList> rows;
    for (int r = first; r <= last; ++r) rows.push_back(rowTexts(r));
    return ReadingsCopyText(m_layout.headers, rows);
}

void ReadingsModel::RefreshReadingRow(int row) {
    if (row < 0 || row >= rowCount() || !m_db) return;
    // Only a page already held is reread; otherwise the row is read fresh when its page is next
    // loaded. The view is told either way.
    const auto it = m_pages.find(row / kPageSize);
    if (it != m_pages.end()) readRowById(row, it->second[size_t(row % kPageSize)]);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ReadingsModel::DeleteReadingRows(int rowA, int rowB) {
    const int first = std::max(0, std::min(rowA, rowB));
    const int last = std::min(rowCount() - 1, std::max(rowA, rowB));
    if (first > last || !m_db) return;
    // The table is changed first; if DeleteReadings throws, beginRemoveRows is never reached and
    // the model keeps its rows. Every held page is dropped because the rows after the deleted
    // range move up.
    DeleteReadings(*m_db, m_profileId, m_ids.ids(first, last));
    beginRemoveRows(QModelIndex(), first, last);
    m_ids.erase(first, last);
    m_pages.clear();
    m_lastPageNumber = -1;
    m_lastPage = nullptr;
    endRemoveRows();
}

int ReadingsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_ids.size();
}

int ReadingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_layout.columnCount();
}

QVariant ReadingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    // The ID comes from the ID list, so IdRole needs no page read.
    if (role == IdRole) return m_ids.at(index.row());
    if (role != Qt::DisplayRole) return QVariant();
    try {
        const Row& r = rowAt(index.row());
        if (!r.loaded) return QVariant();
        return textsOf(r).at(index.column());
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
    // Vertical headers number the rows from 1.
    return section + 1;
}

}  // namespace tilm
