/*
 * Builds the parts that the time charts share. StartTimeChart resets a ChartControl and gives it a
 * title, a time range of whole days and a value axis. AddRainAxis and AddGaugeAxis each add a
 * further value axis and return its number. AddRainIrrigationSeries needs such a number, so an
 * axis must be added before the bar series that hang on it.
 */
#include "chartparts.h"

#include "graphstyle.h"
#include "mlstrings.h"
#include "modgen.h"
#include "usersettings.h"

namespace tilm {

void StartTimeChart(ChartControl& chart, const QString& title, const QDate& from, const QDate& to,
                    const QString& valueTitle, const QString& format) {
    chart.clear();
    chart.setBusy(true);
    chart.setTitle(title);
    // The range runs from the first second of from to the last second of to, so both end days are
    // shown in full.
    chart.setTimeRange(ToDayNumber(from, QTime(0, 0, 0)), ToDayNumber(to, QTime(23, 59, 59)));
    chart.setValueAxis(valueTitle, format);
}

QString DistUnitLabel() {
    return GetSetting(SettingsRoot::AppTitle, QStringLiteral("Units"), QStringLiteral("DistUnit"),
                      QString());
}

int AddRainAxis(ChartControl& chart, const PercepWindow& percep, int metricFlag) {
    const int axis = chart.addAxis(LoadText(170) + QLatin1Char(' ') + DistUnitLabel());
    // A metricFlag of 1 passes true to RainAxisMaximum, and any other value passes false; the
    // maximum is found from the larger rain and irrigation values of the window.
    chart.setAxisScale(axis, 0,
                       RainAxisMaximum(percep.maxRain, percep.maxIrrigation, metricFlag == 1), true,
                       QStringLiteral("0.0##"));
    return axis;
}

int AddGaugeAxis(ChartControl& chart, const GaugeUnit& unit) {
    // Without a unit row the title names the gauge alone.
    const QString title = unit.found
                              ? LoadText(521) + QStringLiteral(" [") + unit.unit + QLatin1Char(']')
                              : LoadText(521);
    const int axis = chart.addAxis(title);
    // When RainGaugeAxisMaximum returns a value, the axis is fixed at 0 to that value; otherwise
    // it gets 0..0 with the fixed flag false.
    if (const auto max = RainGaugeAxisMaximum(unit.id))
        chart.setAxisScale(axis, 0, *max, true, QStringLiteral("0.0##"));
    else
        chart.setAxisScale(axis, 0, 0, false, QStringLiteral("0.0##"));
    return axis;
}

int AddRainIrrigationSeries(ChartControl& chart, int axis, const PercepWindow& percep,
                            bool rainHidden, bool irrigationHidden) {
    // One x vector serves both series, because LoadPercepWindow pushes x, rain and irrigation
    // together and so keeps all three the same length.
    const QVector<double> x(percep.x.begin(), percep.x.end());
    const int rain = chart.addSeries(LoadText(164), SeriesKind::Bar, axis);
    chart.setSeriesLook(rain, SeriesLook{ColourSetting(QStringLiteral("Rain")), 2.5});
    chart.setSeriesMarker(rain, 1);
    chart.setSeriesHidden(rain, rainHidden);
    chart.setSeriesPoints(rain, x, QVector<double>(percep.rain.begin(), percep.rain.end()));
    const int irr = chart.addSeries(LoadText(163), SeriesKind::Bar, axis);
    chart.setSeriesLook(irr, SeriesLook{ColourSetting(QStringLiteral("Irrigation")), 1.5});
    chart.setSeriesMarker(irr, 1);
    chart.setSeriesHidden(irr, irrigationHidden);
    chart.setSeriesPoints(irr, x,
                          QVector<double>(percep.irrigation.begin(), percep.irrigation.end()));
    // Only Rain's index is returned; Irrigation is always the next series added, so callers reach
    // it as rain + 1.
    return rain;
}

}  // namespace tilm
