// Axis scaling of the time charts: axis 1 fixed to the chart's own limits
// (Auto Scale) or to the Max-Y and Min-Y boxes.
#include "frmgraphs.h"
#include "graphwindowmath.h"

namespace tilm {

namespace {
QString ValueFormat(TimeTab tab) {
    return tab == TimeTab::Sum || tab == TimeTab::Root ? QStringLiteral("0.0#")
                                                       : QStringLiteral("0.0##");
}
}  // namespace

void frmGraphs::ApplyScale(TimeTab tab) {
    if (m_state.SuppressEvents) return;
    const TimeTabControls& c = tabControls(tab);
    if (c.list && !c.list->isEnabled()) return;
    const size_t t = size_t(tab);
    if (c.autoScale->isChecked()) {
        c.chart->setAxisScale(1, m_state.AutoMin[t], m_state.AutoMax[t], true, ValueFormat(tab));
    } else {
        // A Max-Y at or below Min-Y leaves the axis as it was.
        const auto range = FixedAxisRange(c.maxMin[0]->text(), c.maxMin[1]->text());
        if (!range) return;
        c.chart->setAxisScale(1, range->min, range->max, true, ValueFormat(tab));
    }
    c.chart->redraw();
}

void frmGraphs::chkAuto_Click(TimeTab tab) {
    const TimeTabControls& c = tabControls(tab);
    for (QLineEdit* e : c.maxMin) e->setEnabled(!c.autoScale->isChecked());
    ApplyScale(tab);
}

void frmGraphs::txtMaxMin_Change(TimeTab tab, int) {
    if (m_state.SuppressEvents) return;
    const TimeTabControls& c = tabControls(tab);
    // Each keystroke takes effect at once while the two values make a range.
    const auto range = FixedAxisRange(c.maxMin[0]->text(), c.maxMin[1]->text());
    if (!range || c.chart->seriesCount() == 0) return;
    c.chart->setAxisScale(1, range->min, range->max, true, ValueFormat(tab));
    c.chart->redraw();
}

}  // namespace tilm
