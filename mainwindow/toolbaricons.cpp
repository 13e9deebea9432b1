/*
 * Draws the toolbar pictures and the program icon with QPainter instead of loading image files.
 * Each picture is a lambda that draws on a 32 × 32 grid. drawn runs it at five pixel sizes with a
 * scaled painter and packs the results into one QIcon, from which Qt can pick the closest size.
 * ToolbarIcon chooses the lambda by key, and the helpers for a water drop, a probe and a strip of
 * soil are shared between pictures.
 */
#include "toolbaricons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace tilm {

namespace {

// A shared palette; kDarkBlue is the usual outline pen.
const QColor kBlue(30, 80, 160);
const QColor kDarkBlue(10, 40, 100);
const QColor kGreen(40, 140, 60);
const QColor kBrown(140, 95, 50);
const QColor kWater(60, 150, 220);

// Size 16 scales by 0.5, so grid point (16, 16) lands at (8, 8); size 64 scales by 2. The
// transparent fill leaves every undrawn pixel see-through.
QIcon drawn(const std::function<void(QPainter&)>& draw) {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        draw(p);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// A teardrop h units tall hanging from top. Two cubic curves run down the right side to the bottom
// point and back up the left as a mirror image, and the outline is the fill colour darkened.
void drop(QPainter& p, QPointF top, double h, const QColor& c) {
    QPainterPath path;
    path.moveTo(top);
    path.cubicTo(top + QPointF(h * 0.55, h * 0.55), top + QPointF(h * 0.45, h),
                 top + QPointF(0, h));
    path.cubicTo(top + QPointF(-h * 0.45, h), top + QPointF(-h * 0.55, h * 0.55), top);
    p.setPen(QPen(c.darker(140), 1));
    p.setBrush(c);
    p.drawPath(path);
}

// A rounded rod 5 units wide centred on x, with blue bands every 5 units from top + 5 while above
// bottom − 2. For probe(p, 11, 3, 29) the bands sit at y = 8, 13, 18 and 23.
void probe(QPainter& p, double x, double top, double bottom) {
    p.setPen(QPen(kDarkBlue, 1));
    p.setBrush(QColor(200, 200, 210));
    p.drawRoundedRect(QRectF(x - 2.5, top, 5, bottom - top), 2, 2);
    p.setBrush(kBlue);
    for (double y = top + 5; y < bottom - 2; y += 5) p.drawRect(QRectF(x - 2.5, y, 5, 1.6));
}

// Brown fills from y down to 31, under a green strip that starts 2 units higher and overlaps the
// brown by 0.5.
void soil(QPainter& p, double y) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBrown);
    p.drawRect(QRectF(1, y, 30, 31 - y));
    p.setBrush(kGreen);
    p.drawRect(QRectF(1, y - 2, 30, 2.5));
}

}  // namespace

// An unknown key gives a null QIcon.
QIcon ToolbarIcon(const QString& key) {
    if (key == QLatin1String("setup"))
        return drawn([](QPainter& p) {
            // A probe on the left, and on the right a grey line with a round knob at its upper
            // end.
            probe(p, 11, 3, 29);
            p.setPen(QPen(QColor(90, 90, 90), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(19, 26), QPointF(27, 14));
            p.setBrush(QColor(90, 90, 90));
            p.drawEllipse(QPointF(27.5, 12), 3.5, 3.5);
        });
    if (key == QLatin1String("download"))
        return drawn([](QPainter& p) {
            p.setPen(QPen(kDarkBlue, 1));
            p.setBrush(QColor(230, 230, 235));
            p.drawRoundedRect(QRectF(4, 22, 24, 7), 2, 2);
            p.setBrush(kGreen);
            // The arrow's point is at (16, 21), just above the tray that starts at y 22.
            QPolygonF arrow({{12, 3}, {20, 3}, {20, 12}, {25, 12}, {16, 21}, {7, 12}, {12, 12}});
            p.drawPolygon(arrow);
        });
    if (key == QLatin1String("block"))
        return drawn([](QPainter& p) {
            p.setPen(QPen(kDarkBlue, 1));
            const QColor fields[4] = {kGreen, kGreen.lighter(130), kGreen.darker(120),
                                      QColor(170, 200, 90)};
            for (int i = 0; i < 4; ++i) {
                p.setBrush(fields[i]);
                // Index i gives column i % 2 and row i / 2. Squares of 12 units at a 13-unit step
                // leave a 1-unit gap, so i = 3 sits at (16, 16).
                p.drawRect(QRectF(3 + (i % 2) * 13, 3 + (i / 2) * 13, 12, 12));
            }
        });
    if (key == QLatin1String("readings"))
        return drawn([](QPainter& p) {
            p.setPen(QPen(kDarkBlue, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3, 4, 26, 24));
            p.setBrush(kBlue);
            p.drawRect(QRectF(3, 4, 26, 5));
            p.setPen(QPen(QColor(150, 150, 170), 1));
            // Row lines at y 14, 19 and 24 under the blue header band; two column lines split the
            // grid into three.
            for (int y = 14; y < 28; y += 5) p.drawLine(QPointF(3, y), QPointF(29, y));
            p.drawLine(QPointF(12, 9), QPointF(12, 28));
            p.drawLine(QPointF(21, 9), QPointF(21, 28));
        });
    if (key == QLatin1String("prec"))
        return drawn([](QPainter& p) {
            p.setPen(QPen(QColor(110, 110, 120), 1));
            p.setBrush(QColor(200, 205, 215));
            p.drawEllipse(QRectF(4, 3, 14, 9));
            p.drawEllipse(QRectF(11, 2, 17, 11));
            // Three drops of height 9 under two overlapping grey ellipses.
            drop(p, QPointF(9, 14), 9, kWater);
            drop(p, QPointF(19, 16), 9, kWater);
            drop(p, QPointF(14, 21), 9, kWater);
        });
    if (key == QLatin1String("graph"))
        return drawn([](QPainter& p) {
            p.setPen(QPen(Qt::black, 1.5));
            p.drawLine(QPointF(4, 3), QPointF(4, 28));
            p.drawLine(QPointF(4, 28), QPointF(29, 28));
            p.setPen(QPen(kBlue, 2.2));
            QPolygonF line({{5, 22}, {10, 14}, {15, 17}, {20, 8}, {28, 11}});
            p.drawPolyline(line);
            // A dashed red line runs straight across at y 19 behind the blue polyline.
            p.setPen(QPen(QColor(210, 60, 40), 1.2, Qt::DashLine));
            p.drawLine(QPointF(5, 19), QPointF(29, 19));
        });
    if (key == QLatin1String("report"))
        return drawn([](QPainter& p) {
            p.setPen(QPen(kDarkBlue, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(6, 2, 20, 28));
            const QColor bars[3] = {kGreen, QColor(230, 180, 40), QColor(210, 60, 40)};
            for (int i = 0; i < 3; ++i) {
                p.setBrush(bars[i]);
                // The bars grow by 4 units: widths 6, 10 and 14 at y 6, 13 and 20.
                p.drawRect(QRectF(9, 6 + i * 7, 6 + i * 4, 4));
            }
        });
    if (key == QLatin1String("cultivar"))
        return drawn([](QPainter& p) {
            soil(p, 24);
            p.setPen(QPen(kGreen.darker(130), 2));
            p.drawLine(QPointF(16, 24), QPointF(16, 8));
            p.setPen(QPen(kGreen.darker(150), 1));
            p.setBrush(kGreen);
            p.drawEllipse(QRectF(5, 9, 11, 6));
            p.drawEllipse(QRectF(16, 5, 11, 6));
            p.drawEllipse(QRectF(7, 16, 9, 5));
        });
    if (key == QLatin1String("esupport"))
        return drawn([](QPainter& p) {
            p.setPen(QPen(kDarkBlue, 1.2));
            p.setBrush(QColor(250, 240, 200));
            p.drawRect(QRectF(3, 8, 26, 18));
            // A V from the two upper corners meeting at (16, 19), drawn as a polyline over the
            // filled rectangle.
            p.drawPolyline(QPolygonF({{3, 8}, {16, 19}, {29, 8}}));
            p.setBrush(kGreen);
            p.drawEllipse(QPointF(26, 24), 5, 5);
        });
    return QIcon();
}

QIcon ProgramIcon() {
    // The rounded background square comes first so that soil, probe and drop sit on top. The drop
    // is 12 units tall, larger than the 9-unit drops of the prec picture.
    return drawn([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(225, 240, 250));
        p.drawRoundedRect(QRectF(0, 0, 32, 32), 5, 5);
        soil(p, 20);
        probe(p, 16, 9, 30);
        drop(p, QPointF(25, 2), 12, kWater);
    });
}

}  // namespace tilm
