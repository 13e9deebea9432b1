// Line visibility: the profile, Rain, Irrigation, AVE and Cultivar boxes of
// the Sum and Root SUM tabs, their panel selectors, and the data-line lists
// of the Single and Temp tabs with the choices stored per block.
#include "frmgraphs.h"
#include "frmgraphsparts.h"
#include "graphstyle.h"

namespace tilm {

void frmGraphs::chkProfile_Click(bool root, int index) {
    QcpChart* chart = root ? RootGraph : SumGraph;
    const auto& boxes = root ? chkProfileRoot : chkProfileSum;
    const int profiles = m_state.profcnt + 1;
    if (chart->seriesCount() != SumSeriesCount(profiles)) return;
    const bool shown = boxes[size_t(index)]->isChecked();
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
        const int position = index == 3 ? n - profiles - 3 : index == 4 ? n - profiles - 2 : n - 1;
        chart->setSeriesHidden(position, !shown);
    }
    chart->redraw();
}

void frmGraphs::chkCultivar_Click(bool root, int index) {
    QcpChart* chart = root ? RootGraph : SumGraph;
    const int profiles = m_state.profcnt + 1;
    if (index >= profiles || chart->seriesCount() != SumSeriesCount(profiles)) return;
    const bool shown = (root ? chkCultivarRoot : chkCultivar)[size_t(index)]->isChecked();
    const int b = SumCompanionIndex(profiles, index);
    chart->setSeriesHidden(b + 2, !shown);
    chart->setSeriesHidden(b + 3, !shown);
    chart->redraw();
}

void frmGraphs::optProfileSel_Click(bool root, int index) {
    const auto& panels = root ? frmProfRoot : frmProf;
    for (int k = 0; k < 4; ++k) panels[size_t(k)]->setVisible(k == index);
}

void frmGraphs::lstDataLines_ItemCheck(bool temp, int item) {
    if (m_state.Rebuilding) return;
    QListWidget* list = temp ? lstDataLinesTemp : lstDataLines;
    QcpChart* chart = temp ? TempGraph : SLGraph;
    QListWidgetItem* it = list->item(item);
    if (!it) return;
    const int code = it->data(Qt::UserRole).toInt();
    const bool hidden = it->checkState() != Qt::Checked;
    // The chart shows this list's profile only when it was drawn for it.
    const qint64 listProfile = temp ? m_tempListProfile : m_slListProfile;
    const qint64 drawn = temp ? (m_tempData ? m_tempData->profileId : 0)
                              : (m_singleData ? m_singleData->profileId : 0);
    bool gaugeInactive = false;
    if (listProfile == drawn && item < chart->seriesCount()) {
        gaugeInactive = code == kCodeRainGauge && !BlockRainGaugeActive(m_state.BlockID);
        chart->setSeriesHidden(item, hidden || gaugeInactive);
        chart->redraw();
    }
    SaveHiddenLine(temp ? kTempPrefix : kSLPrefix, m_state.BlockID, code, hidden);
}

void frmGraphs::wireVisibility() {
    for (bool root : {false, true}) {
        const auto& boxes = root ? chkProfileRoot : chkProfileSum;
        const auto& cultivar = root ? chkCultivarRoot : chkCultivar;
        const auto& sel = root ? optProfileSelRoot : optProfileSel;
        for (int i = 0; i < 6; ++i)
            connect(boxes[size_t(i)], &QCheckBox::toggled, this,
                    [this, root, i] { chkProfile_Click(root, i); });
        for (int i = 0; i < 3; ++i)
            connect(cultivar[size_t(i)], &QCheckBox::toggled, this,
                    [this, root, i] { chkCultivar_Click(root, i); });
        for (int i = 0; i < 4; ++i)
            connect(sel[size_t(i)], &QRadioButton::toggled, this, [this, root, i](bool on) {
                if (on) optProfileSel_Click(root, i);
            });
    }
    for (bool temp : {false, true}) {
        QListWidget* list = temp ? lstDataLinesTemp : lstDataLines;
        connect(list, &QListWidget::itemChanged, this, [this, temp, list](QListWidgetItem* item) {
            lstDataLines_ItemCheck(temp, list->row(item));
        });
    }
}

}  // namespace tilm
