/*
 * Implements the run-based ID list. Each run records the first row it covers and that row's ID,
 * and its length follows from the next run's first row or from the total size. at() finds a row's
 * run by binary search and ids() calls it once per row. erase() rebuilds the list through
 * appendRun, so pieces left with consecutive IDs merge again.
 */
#include "readingids.h"

#include <algorithm>

namespace tilm {

void ReadingIdList::clear() {
    m_runs.clear();
    m_size = 0;
}

qint64 ReadingIdList::at(int row) const {
    // The last run starting at or before row.
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), row,
                                        [](int r, const Run& run) { return r < run.row; });
    // upper_bound finds the first run starting after row, and the one before it holds row. E.g.
    // runs at rows 0 and 5 with IDs 100 and 300 give row 6 the ID 301.
    const Run& run = *(after - 1);
    return run.id + (row - run.row);
}

std::vector<qint64> ReadingIdList::ids(int first, int last) const {
    std::vector<qint64> out;
    out.reserve(size_t(std::max(0, last - first + 1)));
    for (int row = first; row <= last; ++row) out.push_back(at(row));
    return out;
}

void ReadingIdList::erase(int first, int last) {
    ReadingIdList kept;
    for (size_t k = 0; k < m_runs.size(); ++k) {
        const int begin = m_runs[k].row;
        const int end = k + 1 < m_runs.size() ? m_runs[k + 1].row : m_size;
        // The run's rows before first, then its rows after last.
        const int before = std::min(end, first);
        if (before > begin) kept.appendRun(m_runs[k].id, before - begin);
        const int after = std::max(begin, last + 1);
        if (end > after) kept.appendRun(m_runs[k].id + (after - begin), end - after);
    }
    *this = std::move(kept);
}

}  // namespace tilm
