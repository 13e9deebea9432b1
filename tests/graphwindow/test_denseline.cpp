// Crowded lines drawn as bands light the pixels the stroked line lights.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>

#include "denseline.h"

using namespace tilm;

namespace {

constexpr int kWidth = 400, kHeight = 300;

QImage Blank() {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

QImage Stroked(const QVector<QPointF>& points) {
    QImage image = Blank();
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1.0));
    painter.drawPolyline(points.data(), int(points.size()));
    return image;
}

// The parts drawn with QPainter (direct: the columns written straight into
// the image).
QImage Split(const DenseLineParts& parts, bool direct, const QRect& clip = QRect(0, 0, kWidth, kHeight)) {
    QImage image = Blank();
    if (direct) FillBandColumns(image, parts.columns, clip, qRgb(0, 0, 0));
    QPainter painter(&image);
    painter.setClipRect(clip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    if (!direct)
        for (const QPolygonF& outline : BandOutlines(parts.columns)) painter.drawPolygon(outline);
    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(Qt::NoBrush);
    for (const QPolygonF& line : parts.polylines) painter.drawPolyline(line);
    return image;
}

bool Lit(const QImage& image, int x, int y) {
    return x >= 0 && x < image.width() && image.pixel(x, y) != qRgb(255, 255, 255);
}

// Pixels lit in one image with none lit in the other in the same row
// within a pixel either side: where a steep step crosses a column border,
// the stroke may light the neighbouring column instead.
int Misses(const QImage& a, const QImage& b) {
    int misses = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (Lit(a, x, y) && !Lit(b, x - 1, y) && !Lit(b, x, y) && !Lit(b, x + 1, y)) ++misses;
    return misses;
}

// Pixels that differ between two images of the same size.
int Differing(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

int LitCount(const QImage& image) {
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) lit += Lit(image, x, y);
    return lit;
}

// The chart's sampling of a crowded column: its first point, lowest,
// highest and last.
void AddCluster(QVector<QPointF>& points, int x, double a, double lo, double hi, double b) {
    points << QPointF(x + 0.2, a) << QPointF(x + 0.25, lo) << QPointF(x + 0.75, hi)
           << QPointF(x + 0.8, b);
}

QVector<QPointF> DailySwing(int from, int to) {
    QVector<QPointF> points;
    for (int x = from; x < to; ++x) {
        const double base = 150 + 40 * std::sin(x * 0.03);
        AddCluster(points, x, base + 20.3, base + 60.6, base - 60.2, base - 10.7);
    }
    return points;
}

QVector<QPointF> RandomWalk(int from, int to, int perColumn) {
    QRandomGenerator random(7);
    QVector<QPointF> points;
    double y = 150;
    for (int x = from; x < to; ++x)
        for (int k = 0; k < perColumn; ++k) {
            y = std::clamp(y + random.bounded(9.0) - 4.5, 10.0, 290.0);
            points << QPointF(x + (k + 0.5) / perColumn, y);
        }
    return points;
}

QVector<QPointF> Sloped(int from, int to, double step) {
    QVector<QPointF> points;
    for (double x = from; x < to; x += step) points << QPointF(x, 50 + x * 0.4);
    return points;
}

}  // namespace

TEST(DenseLine, BandsLightThePixelsOfTheStroke) {
    struct Case {
        const char* name;
        QVector<QPointF> points;
        int polylines;  // the sparse parts before and after the crowded columns
    };
    QVector<QPointF> mixed = Sloped(5, 100, 7.5);
    mixed += DailySwing(100, 250);
    mixed += Sloped(251, 395, 9.0);
    const Case cases[] = {
        {"daily swing", DailySwing(10, 390), 0},
        {"random walk", RandomWalk(10, 390, 30), 0},
        {"sparse, crowded, sparse", mixed, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DenseLineParts parts;
        ASSERT_TRUE(SplitDenseLine(c.points, parts));
        EXPECT_FALSE(parts.columns.isEmpty());
        EXPECT_EQ(parts.polylines.size(), c.polylines);
        const QImage want = Stroked(c.points), got = Split(parts, false);
        // Every pixel of the stroke is there, and hardly any more.
        const int lit = LitCount(want);
        EXPECT_EQ(Misses(want, got), 0);
        EXPECT_LE(Misses(got, want), lit / 500);
        EXPECT_NEAR(LitCount(got), lit, lit / 100);
        // Written straight into the image: the same pixels as the outlines
        // (but for the odd pixel centre on an edge, which the rasterizer
        // rounds to 1/64 of a pixel).
        EXPECT_LE(Differing(Split(parts, true), got), lit / 500);
        const QRect clip(60, 40, 200, 150);
        EXPECT_LE(Differing(Split(parts, true, clip), Split(parts, false, clip)), lit / 500);
    }
}

TEST(DenseLine, LinesItLeavesToTheStroke) {
    QVector<QPointF> backwards = DailySwing(10, 100);
    std::reverse(backwards.begin(), backwards.end());
    QVector<QPointF> withNaN = DailySwing(10, 100);
    withNaN[40].setY(std::nan(""));
    const QVector<QPointF> cases[] = {Sloped(0, 390, 3.0), backwards, withNaN, DailySwing(10, 12)};
    for (const QVector<QPointF>& points : cases) {
        DenseLineParts parts;
        EXPECT_FALSE(SplitDenseLine(points, parts));
        EXPECT_TRUE(parts.columns.isEmpty());
        EXPECT_TRUE(parts.polylines.isEmpty());
    }
}
