// Legend and markers: one value for the whole window. The own tab's chart
// takes a change at once (drawn again from what it loaded); the other tabs
// are built again when next shown.
#include "frmgraphs.h"

namespace tilm {

void frmGraphs::syncBoxes(int tab, bool markers) {
    const std::array<QCheckBox*, 5> boxes =
        markers ? std::array<QCheckBox*, 5>{chkMarkerSLG, chkMarkerSum, chkMarkerV, chkMarkerRoot,
                                            chkMarkerTemp}
                : std::array<QCheckBox*, 5>{chkLegendSLG, chkLegendSum, chkLegendV, chkLegendRoot,
                                            chkLegendTemp};
    const bool on = boxes[size_t(tab)]->isChecked();
    // The own chart, from what it loaded, painted once.
    const QcpChart::RedrawOnce once(tab == 0   ? SLGraph
                                    : tab == 1 ? SumGraph
                                    : tab == 2 ? VGraph
                                    : tab == 3 ? RootGraph
                                               : TempGraph);
    switch (tab) {
        case 0:
            RenderSL();
            ApplySLScale();
            break;
        case 1:
        case 3:
            RenderSum(tab == 3);
            ApplyScale(tab == 3 ? TimeTab::Root : TimeTab::Sum);
            break;
        case 2:
            if (m_depthData)
                tilm::DrawDepthGraph(*VGraph, *m_depthData, chkLegendV->isChecked(),
                                     chkMarkerV->isChecked());
            break;
        default:
            RenderTemp();
            ApplyTempScale();
            break;
    }
    m_state.SuppressEvents = true;
    for (int t = 0; t < 5; ++t) {
        if (t == tab) continue;
        const QSignalBlocker block(boxes[size_t(t)]);
        boxes[size_t(t)]->setChecked(on);
    }
    bool* flags[5] = {&m_state.SingleLoaded, &m_state.SumLoaded, &m_state.DepthLoaded,
                      &m_state.RootLoaded, &m_state.TempLoaded};
    for (int t = 0; t < 5; ++t)
        if (t != tab) *flags[t] = false;
    m_state.SuppressEvents = false;
}

void frmGraphs::chkLegend_Click(int tab) {
    if (m_state.SuppressEvents) return;
    syncBoxes(tab, false);
}

void frmGraphs::chkMarker_Click(int tab) {
    if (m_state.SuppressEvents) return;
    syncBoxes(tab, true);
}

}  // namespace tilm
