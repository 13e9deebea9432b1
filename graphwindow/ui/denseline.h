#pragma once
// A line of a season's readings crowds dozens of readings into each pixel
// column, and the chart's sampling draws it as a zig-zag up and down every
// column. Stroking that zig-zag costs many times the pixels it covers, while
// the pixels it lights are simply, in each column, the rows between the
// lowest and highest point the line reaches there. SplitDenseLine finds the
// runs of such columns and hands them back as band columns to fill and the
// rest of the line as polylines to stroke as before.
#include <QImage>
#include <QPolygonF>
#include <QVector>

namespace tilm {

// One crowded pixel column: the line reaches from top to bottom in it.
struct BandColumn {
    int x = 0;
    double top = 0, bottom = 0;
};

struct DenseLineParts {
    QVector<BandColumn> columns;   // left to right
    QVector<QPolygonF> polylines;  // stroked with the line's pen
};

// points: the line in device pixels, left to right. Returns false (and
// leaves parts empty) when the points do not run left to right, hold a
// value that is not a number, or crowd no run of columns: such a line is
// stroked as it is.
bool SplitDenseLine(const QVector<QPointF>& points, DenseLineParts& parts);

// The pixel rows a band column fills: those whose centre lies between its
// top and half a pixel below its bottom, which are the rows the stroke of a
// one-pixel line lights. first > last when none.
struct BandRows {
    int first = 0, last = -1;
};
BandRows RowsOf(const BandColumn& column);

// The columns as outlines to fill with QPainter, each of a few neighbouring
// columns (the rasterizer's cost grows much faster than an outline).
QVector<QPolygonF> BandOutlines(const QVector<BandColumn>& columns);

// Fills the columns' pixels with an opaque colour straight into an image of
// 32-bit pixels, inside clip; the same pixels as filling the outlines.
void FillBandColumns(QImage& image, const QVector<BandColumn>& columns, const QRect& clip,
                     QRgb colour);

}  // namespace tilm
