#pragma once

// The season table's days as a table model: the date, the rain and one column
// per block column of Percep. A full load shows an empty value as "0"; a row
// refreshed after the day editor shows it as an empty cell.

#include <QAbstractTableModel>

#include "percep.h"

namespace tilm {

class PercepDaysModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit PercepDaysModel(QObject* parent = nullptr);

    // Reads the block columns and every day from first to last.
    void LoadPrecGrid(SqliteDb& db, const QDate& first, const QDate& last);
    // Rereads one day's row; without a row the grid row stays as it was.
    void RefreshDayRow(SqliteDb& db, int row);

    const std::vector<PercepBlockColumn>& blocks() const { return m_blocks; }
    QDate day(int row) const;
    QStringList headers() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    struct Day {
        PercepDayRow row;
        bool refreshed = false;
    };
    std::vector<PercepBlockColumn> m_blocks;
    std::vector<Day> m_days;
    QString m_rainHeading;
};

// The day text of the season table and the day editor (locale short date).
QString PercepDayText(const QDate& day);

}  // namespace tilm
