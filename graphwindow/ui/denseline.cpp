#include "denseline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tilm {

namespace {

// Fewer crowded columns in a row are left to the stroke.
constexpr int kMinBandColumns = 4;
// The most columns in one outline.
constexpr int kOutlineColumns = 16;

// One pixel column the line passes: its points and the rows it reaches.
struct Column {
    int x = 0;
    int first = 0, last = 0;  // indices of its first and last point
    double top = 0, bottom = 0;
    bool crowded() const { return last > first; }
};

}  // namespace

bool SplitDenseLine(const QVector<QPointF>& p, DenseLineParts& parts) {
    parts = DenseLineParts();
    const int n = int(p.size());
    if (n < 2 * kMinBandColumns) return false;
    for (int i = 0; i < n; ++i) {
        const double x = p[i].x(), y = p[i].y();
        if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e9 || std::abs(y) > 1e9)
            return false;
        if (i > 0 && x < p[i - 1].x()) return false;
    }

    std::vector<Column> columns;
    for (int i = 0; i < n;) {
        Column c;
        c.x = int(std::floor(p[i].x()));
        c.first = i;
        c.top = c.bottom = p[i].y();
        int j = i + 1;
        for (; j < n && int(std::floor(p[j].x())) == c.x; ++j) {
            c.top = std::min(c.top, p[j].y());
            c.bottom = std::max(c.bottom, p[j].y());
        }
        c.last = j - 1;
        columns.push_back(c);
        i = j;
    }
    // The step from one column to the next crosses their border: each of
    // the two also reaches the line's height there.
    for (size_t k = 0; k + 1 < columns.size(); ++k) {
        Column &a = columns[k], &b = columns[k + 1];
        if (b.x != a.x + 1) continue;
        const QPointF from = p[a.last], to = p[b.first];
        const double t = to.x() > from.x() ? (b.x - from.x()) / (to.x() - from.x()) : 0.0;
        const double y = from.y() + std::clamp(t, 0.0, 1.0) * (to.y() - from.y());
        a.top = std::min(a.top, y);
        a.bottom = std::max(a.bottom, y);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
    }

    int start = 0;  // the first point of the next polyline
    auto addPolyline = [&](int from, int to) {
        if (to > from) parts.polylines.append(QPolygonF(p.mid(from, to - from + 1)));
    };
    for (size_t k = 0; k < columns.size();) {
        size_t end = k;
        while (end < columns.size() && columns[end].crowded() &&
               (end == k || columns[end].x == columns[end - 1].x + 1))
            ++end;
        if (int(end - k) < kMinBandColumns) {
            k = std::max(end, k + 1);
            continue;
        }
        addPolyline(start, columns[k].first);
        for (size_t c = k; c < end; ++c)
            parts.columns.append(BandColumn{columns[c].x, columns[c].top, columns[c].bottom});
        start = columns[end - 1].last;
        k = end;
    }
    if (parts.columns.isEmpty()) {
        parts = DenseLineParts();
        return false;
    }
    addPolyline(start, n - 1);
    return true;
}

BandRows RowsOf(const BandColumn& c) {
    // Row r is filled when top <= r + 0.5 < bottom + 0.5.
    return BandRows{int(std::ceil(c.top - 0.5)), int(std::ceil(c.bottom)) - 1};
}

QVector<QPolygonF> BandOutlines(const QVector<BandColumn>& columns) {
    QVector<QPolygonF> outlines;
    for (qsizetype a = 0; a < columns.size();) {
        // Neighbouring columns, at most kOutlineColumns of them.
        qsizetype b = a + 1;
        while (b < columns.size() && b - a < kOutlineColumns &&
               columns[b].x == columns[b - 1].x + 1)
            ++b;
        // The upper outline left to right, then the lower one back, half a
        // pixel below the lowest point (see RowsOf).
        QPolygonF outline;
        outline.reserve(4 * (b - a));
        for (qsizetype c = a; c < b; ++c)
            outline << QPointF(columns[c].x, columns[c].top)
                    << QPointF(columns[c].x + 1, columns[c].top);
        for (qsizetype c = b; c-- > a;)
            outline << QPointF(columns[c].x + 1, columns[c].bottom + 0.5)
                    << QPointF(columns[c].x, columns[c].bottom + 0.5);
        outlines.append(outline);
        a = b;
    }
    return outlines;
}

void FillBandColumns(QImage& image, const QVector<BandColumn>& columns, const QRect& clip,
                     QRgb colour) {
    const QRect area = clip & image.rect();
    if (area.isEmpty() || image.depth() != 32) return;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (const BandColumn& c : columns) {
        if (c.x < area.left() || c.x > area.right()) continue;
        const BandRows rows = RowsOf(c);
        const int first = std::max(rows.first, area.top());
        const int last = std::min(rows.last, area.bottom());
        uchar* pixel = bits + qsizetype(first) * stride + qsizetype(c.x) * 4;
        for (int r = first; r <= last; ++r, pixel += stride)
            *reinterpret_cast<QRgb*>(pixel) = colour;
    }
}

}  // namespace tilm
