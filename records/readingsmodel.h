#pragma once

// The readings of one profile and period as a table model. Opening reads only
// the IDs of the period's rows in date and time order (from the table's
// date-time index); the rows themselves are read page by page when a view
// asks for them, so a season of readings opens at once: a page is its first
// row, found by its ID, and the rows after it along the date-time index, read
// by one statement prepared once per opening. A row's cell texts are made
// once, when it is first shown, and kept with its page. Every row carries its
// reading's ID (IdRole).

#include <QAbstractTableModel>
#include <QDate>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "readingids.h"
#include "readingsgrid.h"
#include "sqlitedb.h"

namespace tilm {

class ReadingsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int IdRole = Qt::UserRole;
    static constexpr int kPageSize = 256;
    static constexpr int kMaxPages = 32;

    explicit ReadingsModel(QObject* parent = nullptr);

    // Columns and header for the profile, no rows.
    void BuildReadingsGridHeader(SqliteDb& db, qint64 profileId, qint64 blockId);
    // Columns and the rows of the profile dated from..to, both days included;
    // returns the number of rows.
    int LoadReadings(SqliteDb& db, qint64 profileId, qint64 blockId, const QDate& from,
                     const QDate& to);
    // No columns and no rows.
    void clear();

    const ReadingsGridLayout& layout() const { return m_layout; }
    qint64 profileId() const { return m_profileId; }
    qint64 readingId(int row) const;
    // Pages of rows read so far and still held.
    int cachedPages() const { return int(m_pages.size()); }
    // The cell texts of a row as shown.
    QStringList rowTexts(int row) const;
    // The header and rows first..last (either order) as copied.
    QString copyText(int rowA, int rowB) const;
    // Rereads one row's reading; the row stays where it is.
    void RefreshReadingRow(int row);
    // Deletes the readings of rows first..last (either order) from the table
    // in one transaction and removes their rows.
    void DeleteReadingRows(int rowA, int rowB);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    struct Row {
        QString dateText, timeText;  // as shown
        std::vector<double> values;  // moisture, temperature, battery, sensor, rain; NaN = Null
        bool loaded = false;
        // The cell texts, made at the first request with this decimal symbol.
        mutable QStringList texts;
        mutable QChar textsSymbol;
    };
    using Page = std::vector<Row>;

    // Drops the pages and the prepared statements (the rows are read anew).
    void forgetRows();
    const Row& rowAt(int row) const;
    const QStringList& textsOf(const Row& r) const;
    void loadPage(int page) const;
    QString selectColumns() const;
    Statement& pageStatement() const;
    Statement& rowStatement() const;
    // Reads row's reading (by its ID) into r; false when it is not there.
    bool readRowById(int row, Row& r) const;
    void readRow(const Statement& st, Row& row) const;
    QString cellText(const Row& r, int column) const;

    SqliteDb* m_db = nullptr;
    qint64 m_profileId = 0;
    ReadingsGridLayout m_layout;
    QString m_depthFactText;
    ReadingIdList m_ids;  // the rows' reading IDs in date and time order
    mutable std::unordered_map<int, Page> m_pages;
    // The page asked for last: a view asks for a row's cells one by one.
    mutable int m_lastPageNumber = -1;
    mutable const Page* m_lastPage = nullptr;
    mutable Statement m_pageStatement, m_rowStatement;
    // Readings come many to a day: the last date shown is kept.
    mutable QByteArray m_lastDate;
    mutable QString m_lastDateText;
};

}  // namespace tilm
