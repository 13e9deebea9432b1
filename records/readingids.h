#pragma once

// The reading IDs of a grid's rows in row order, kept as runs of
// consecutive IDs. Readings stored in date and time order, as a season's
// mostly are, make one long run, so a season of rows is held in a few
// entries rather than one per row.

#include <QtGlobal>
#include <vector>

namespace tilm {

class ReadingIdList {
  public:
    // Adds a row with this ID after the last.
    void append(qint64 id) { appendRun(id, 1); }
    void clear();
    int size() const { return m_size; }
    // The ID of row, 0 <= row < size().
    qint64 at(int row) const;
    // The IDs of rows first..last, both included.
    std::vector<qint64> ids(int first, int last) const;
    // Removes rows first..last, both included; the rows after move up.
    void erase(int first, int last);

  private:
    // count rows with the IDs id, id + 1, ... after the last row.
    void appendRun(qint64 id, int count) {
        if (!m_runs.empty() && m_runs.back().id + (m_size - m_runs.back().row) == id)
            m_size += count;
        else {
            m_runs.push_back({m_size, id});
            m_size += count;
        }
    }
    struct Run {
        int row;    // the run's first row
        qint64 id;  // that row's ID
    };
    std::vector<Run> m_runs;
    int m_size = 0;
};

}  // namespace tilm
