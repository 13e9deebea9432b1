// The QCustomPlot chart: axes, series on axes it does not show, legend
// entries, clearing and automatic scale.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "qcpchart.h"

using namespace tilm;

TEST(QcpChart, AxesSeriesAndLegend) {
    QcpChart chart;
    chart.resize(800, 500);
    chart.setTimeRange(45000, 45007);
    chart.setValueAxis(QStringLiteral("Soil Moisture"), QStringLiteral("0.0#"));
    EXPECT_EQ(chart.addAxis(QStringLiteral("Rain")), 2);
    chart.setAxisScale(2, 0, 22, true, QStringLiteral("0.0##"));

    const int line = chart.addSeries(QStringLiteral("101"), SeriesKind::Line, 1);
    chart.setSeriesPoints(line, {45000.5, 45001, 45002}, {30, 40, 35});
    const int constant = chart.addSeries(QStringLiteral("URaw"), SeriesKind::Constant, 1);
    chart.setSeriesConstant(constant, 50);
    chart.setSeriesLegendText(constant, QStringLiteral("101 URaw"));
    const int bars = chart.addSeries(QStringLiteral("Rain"), SeriesKind::Bar, 2);
    chart.setSeriesPoints(bars, {45001}, {12});
    // A series on an axis the chart does not show stays off the shown axes.
    const int gauge = chart.addSeries(QStringLiteral("RainGauge (101)"), SeriesKind::Bar, 3);
    chart.setSeriesPoints(gauge, {45001}, {1000});
    chart.setSeriesHidden(gauge, true);
    EXPECT_EQ(chart.axisCount(), 2);
    EXPECT_EQ(chart.seriesName(constant), QStringLiteral("URaw"));

    const auto [lo, hi] = chart.autoScale(1);
    EXPECT_LT(lo, 30);
    EXPECT_GT(hi, 50);  // the constant line is in range, the gauge is not
    EXPECT_LT(hi, 60);
    chart.setLegendVisible(true);
    chart.redraw();
    EXPECT_EQ(chart.legend->itemCount(), 3);  // the hidden gauge is left out
    EXPECT_EQ(chart.axisRange(2), std::make_pair(0.0, 22.0));

    QImage picture(400, 250, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    chart.render(painter, QRectF(0, 0, 400, 250));
    painter.end();
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::white));

    chart.clear();
    EXPECT_EQ(chart.axisCount(), 1);
    EXPECT_EQ(chart.seriesCount(), 0);
    EXPECT_EQ(chart.title(), QString());
    // Builds after a clear start from the same layout.
    EXPECT_EQ(chart.addAxis(QStringLiteral("Rain")), 2);
}

// The automatic scale of slot series counts the values in the time range
// only, leaves NaN out, and follows a later change of the time range.
TEST(QcpChart, AutoScaleOfSlotSeries) {
    QcpChart chart;
    chart.resize(800, 500);
    chart.setTimeRange(100, 110);
    const int line = chart.addSeries(QStringLiteral("10"), SeriesKind::Line, 1);
    // Slot 0 empty (x 0), one point before the range, NaN, one after.
    chart.setSeriesSlots(line, {0, 99, 100, 101, 102, 103, 111},
                         {500, -50, 20, std::nan(""), 40, 30, 90});
    const auto pad = [](double lo, double hi) {
        const double p = (hi - lo) * 0.05;
        return std::make_pair(lo - p, hi + p);
    };
    EXPECT_EQ(chart.autoScale(1), pad(20, 40));
    chart.setTimeRange(99, 111);
    EXPECT_EQ(chart.autoScale(1), pad(-50, 90));
    chart.setSeriesHidden(line, true);
    EXPECT_EQ(chart.autoScale(1), std::make_pair(-0.05, 1.05));  // nothing shown: 0..1
}

// A constant line is drawn dashed across the plot, in its colour.
TEST(QcpChart, ConstantLineIsDashed) {
    QcpChart chart;
    chart.resize(600, 400);
    chart.setTimeRange(100, 110);
    const int line = chart.addSeries(QStringLiteral("URaw"), SeriesKind::Constant, 1);
    chart.setSeriesLook(line, SeriesLook{QColor(200, 0, 0), 1});
    chart.setSeriesConstant(line, 50);
    chart.setAxisScale(1, 0, 100, true, QStringLiteral("0.0#"));
    chart.redraw();
    const QImage image = chart.grab().toImage();
    const int y = int(chart.yAxis->coordToPixel(50));
    const int left = int(chart.xAxis->coordToPixel(100)) + 2;
    const int right = int(chart.xAxis->coordToPixel(110)) - 2;
    int changes = 0, red = 0;
    bool was = false;
    for (int x = left; x < right; ++x) {
        bool on = false;
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor c(image.pixel(x, y + dy));
            on = on || (c.red() > 150 && c.green() < 120);
        }
        red += on;
        changes += on != was;
        was = on;
    }
    EXPECT_GT(red, (right - left) / 3);    // drawn along the plot
    EXPECT_GT(changes, (right - left) / 20);  // in dashes
}
