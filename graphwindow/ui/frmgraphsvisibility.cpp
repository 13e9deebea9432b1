// Line visibility: the profile, Rain, Irrigation, AVE and Cultivar boxes of
// the Sum and Root SUM tabs, their panel selectors, and the data-line lists
// of the Single and Temp tabs with the choices stored per block.
#include "frmgraphs.h"
#include "frmgraphsparts.h"
#include "graphstyle.h"

namespace tilm {

// Nothing changes unless the chart holds exactly the series count SumSeriesCount gives for the
// loaded profile count, that is, unless it was drawn for these profiles.
void frmGraphs::profileBoxChanged(bool root, int index) {
    QcpChart* chart = root ? RootGraph : SumGraph;
    const auto& boxes = root ? chkProfileRoot : chkProfileSum;
    const int profiles = m_state.profcnt + 1;
    if (chart->seriesCount() != SumSeriesCount(profiles)) return;
    const bool shown = boxes[size_t(index)]->isChecked();
    // Boxes 0 to 2 are profiles; a box past the loaded profiles does nothing. A profile's line
    // sits at its own index and its four companions start at SumCompanionIndex: the first two
    // follow the box alone, the last two show only when the cultivar box is also checked.
    if (index < 3) {
        if (index >= profiles) return;
        const auto& cultivar = root ? chkCultivarRoot : chkCultivar;
        const int b = SumCompanionIndex(profiles, index);
        chart->setSeriesHidden(index, !shown);
        chart->setSeriesHidden(b, !shown);
        chart->setSeriesHidden(b + 1, !shown);
        const bool cultivarShown = shown && cultivar[size_t(index)]->isChecked();
        chart->setSeriesHidden(b + 2, !cultivarShown);
        chart->setSeriesHidden(b + 3, !cultivarShown);
    } else {
        const int n = SumSeriesCount(profiles);
        // Boxes 3, 4 and 5 each hide one series counted from the end: for n = 20 series and 2
        // profiles they are series 15, 16 and 19.
        const int position = index == 3 ? n - profiles - 3 : index == 4 ? n - profiles - 2 : n - 1;
        chart->setSeriesHidden(position, !shown);
    }
    chart->redraw();
}

void frmGraphs::cultivarBoxChanged(bool root, int index) {
    QcpChart* chart = root ? RootGraph : SumGraph;
    const int profiles = m_state.profcnt + 1;
    // Touches only the two cultivar companions, series b + 2 and b + 3, and only for a loaded
    // profile.
    if (index >= profiles || chart->seriesCount() != SumSeriesCount(profiles)) return;
    const bool shown = (root ? chkCultivarRoot : chkCultivar)[size_t(index)]->isChecked();
    const int b = SumCompanionIndex(profiles, index);
    chart->setSeriesHidden(b + 2, !shown);
    chart->setSeriesHidden(b + 3, !shown);
    chart->redraw();
}

void frmGraphs::showRefillPanel(bool root, int index) {
    const auto& panels = root ? frmProfRoot : frmProf;
    // Exactly one of the four panels shows; an index outside 0 to 3 hides them all.
    for (int k = 0; k < 4; ++k) panels[size_t(k)]->setVisible(k == index);
}

void frmGraphs::dataLineChecked(bool temp, int item) {
    // While Rebuilding is set the check is neither drawn nor stored.
    if (m_state.Rebuilding) return;
    QListWidget* list = temp ? lstDataLinesTemp : lstDataLines;
    QcpChart* chart = temp ? TempGraph : SLGraph;
    QListWidgetItem* it = list->item(item);
    if (!it) return;
    // The item's UserRole carries the line's code, which keys the stored choice.
    const int code = it->data(Qt::UserRole).toInt();
    const bool hidden = it->checkState() != Qt::Checked;
    // The chart shows this list's profile only when it was drawn for it.
    const qint64 listProfile = temp ? m_tempListProfile : m_slListProfile;
    const qint64 drawn = temp ? (m_tempData ? m_tempData->profileId : 0)
                              : (m_singleData ? m_singleData->profileId : 0);
    bool gaugeInactive = false;
    // Row i is series i, so a row past the chart's series is only stored. A checked rain-gauge
    // line stays hidden while the block's gauge is inactive.
    if (listProfile == drawn && item < chart->seriesCount()) {
        gaugeInactive = code == kCodeRainGauge && !BlockRainGaugeActive(m_state.BlockID);
        chart->setSeriesHidden(item, hidden || gaugeInactive);
        chart->redraw();
    }
    // The choice is stored whatever the chart showed, under the tab's prefix, the block and the
    // code, and holds the box's state, not the gauge's.
    SaveHiddenLine(temp ? kTempPrefix : kSLPrefix, m_state.BlockID, code, hidden);
}

// The handlers, one per control; the Root SUM and Temp twins differ only
// in their tab.
void frmGraphs::chkProfileSum_Click(int index) {
    profileBoxChanged(false, index);
}
void frmGraphs::chkProfileRoot_Click(int index) {
    profileBoxChanged(true, index);
}

void frmGraphs::chkCultivar_Click(int index) {
    cultivarBoxChanged(false, index);
}
void frmGraphs::chkCultivarRoot_Click(int index) {
    cultivarBoxChanged(true, index);
}

void frmGraphs::optProfileSel_Click(int index) {
    showRefillPanel(false, index);
}
void frmGraphs::optProfileSelRoot_Click(int index) {
    showRefillPanel(true, index);
}

void frmGraphs::lstDataLines_ItemCheck(int item) {
    dataLineChecked(false, item);
}
void frmGraphs::lstDataLinesTemp_ItemCheck(int item) {
    dataLineChecked(true, item);
}

// Each line's colour swatch is its item's icon, so the swatches scroll with
// the list: a scroll has nothing to move.
void frmGraphs::lstDataLines_Scroll() {}
void frmGraphs::lstDataLinesTemp_Scroll() {}

void frmGraphs::wireVisibility() {
    using IndexHandler = void (frmGraphs::*)(int);
    for (bool root : {false, true}) {
        const auto& boxes = root ? chkProfileRoot : chkProfileSum;
        const auto& cultivar = root ? chkCultivarRoot : chkCultivar;
        const auto& sel = root ? optProfileSelRoot : optProfileSel;
        const IndexHandler boxClick =
            root ? &frmGraphs::chkProfileRoot_Click : &frmGraphs::chkProfileSum_Click;
        const IndexHandler cultivarClick =
            root ? &frmGraphs::chkCultivarRoot_Click : &frmGraphs::chkCultivar_Click;
        const IndexHandler selClick =
            root ? &frmGraphs::optProfileSelRoot_Click : &frmGraphs::optProfileSel_Click;
        // Six boxes per tab: three profiles and the three single-series boxes.
        for (int i = 0; i < 6; ++i)
            connect(boxes[size_t(i)], &QCheckBox::toggled, this,
                    [this, boxClick, i] { (this->*boxClick)(i); });
        for (int i = 0; i < 3; ++i)
            connect(cultivar[size_t(i)], &QCheckBox::toggled, this,
                    [this, cultivarClick, i] { (this->*cultivarClick)(i); });
        for (int i = 0; i < 4; ++i)
            connect(sel[size_t(i)], &QRadioButton::toggled, this, [this, selClick, i](bool on) {
                if (on) (this->*selClick)(i);
            });
    }
    for (bool temp : {false, true}) {
        QListWidget* list = temp ? lstDataLinesTemp : lstDataLines;
        const IndexHandler itemCheck =
            temp ? &frmGraphs::lstDataLinesTemp_ItemCheck : &frmGraphs::lstDataLines_ItemCheck;
        // itemChanged fires on any change to an item, its text and data as well as its check, so
        // filling the list also calls the handler with the item's row.
        connect(list, &QListWidget::itemChanged, this,
                [this, itemCheck, list](QListWidgetItem* item) {
                    (this->*itemCheck)(list->row(item));
                });
    }
}

}  // namespace tilm
