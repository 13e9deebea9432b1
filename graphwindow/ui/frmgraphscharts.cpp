// The graph window's chart builds: each loads its data once and draws it;
// changes of look draw again from what was loaded.
#include "dbsettings.h"
#include "frmgraphs.h"
#include "frmgraphsparts.h"
#include "graphstyle.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"

namespace tilm {

namespace {

void ReportBuildFailure(const QString& chart, const DbError& e) {
    ShowUserMessage(MessageIcon::Critical, QString(),
                    LoadText(1100).arg(chart) + QLatin1Char('\n') + e.message());
}

void NoInfoMessage() {
    ShowUserMessage(MessageIcon::Information, QStringLiteral("No info to display"),
                    QStringLiteral("No info found for this profile and specified dates!"));
}

}  // namespace

SumView frmGraphs::sumView(bool root) const {
    const auto& boxes = root ? chkProfileRoot : chkProfileSum;
    const auto& cultivar = root ? chkCultivarRoot : chkCultivar;
    const auto& ax = root ? txtAxRoot : txtAx;
    SumView v;
    for (int i = 0; i < 6; ++i) v.shown[i] = boxes[i]->isChecked();
    for (int i = 0; i < 3; ++i) {
        v.cultivar[i] = cultivar[i]->isChecked();
        v.profileColours[i] = BackColour(boxes[i]);
    }
    v.aveColour = BackColour(boxes[5]);
    for (int i = 0; i < 6; ++i) v.refill[i] = RefillBoxValue(ax[i]->text());
    v.legend = (root ? chkLegendRoot : chkLegendSum)->isChecked();
    v.markers = (root ? chkMarkerRoot : chkMarkerSum)->isChecked();
    return v;
}

void frmGraphs::DrawSumGraph() {
    const std::vector<qint64> ids = profileIds();
    if (ids.empty()) return;
    try {
        m_sumData = LoadSumChartData(DbConnection(), m_state.BlockID, ids, dtpToSum->date(),
                                     m_state.ViewDays);
    } catch (const DbError& e) {
        m_sumData.reset();
        ReportBuildFailure(LoadText(309), e);
        return;
    }
    m_state.DateFrom = m_sumData->from;
    m_state.DateTo = m_sumData->to;
    m_state.MetricFlag = m_sumData->metricFlag;
    RenderSum(false);
}

void frmGraphs::DrawRootGraph() {
    const std::vector<qint64> ids = profileIds();
    if (ids.empty()) return;
    try {
        m_rootData = LoadRootChartData(DbConnection(), m_state.BlockID, ids, dtpToRoot->date(),
                                       m_state.ViewDays);
    } catch (const DbError& e) {
        m_rootData.reset();
        ReportBuildFailure(LoadText(310), e);
        return;
    }
    m_state.DateFrom = m_rootData->from;
    m_state.DateTo = m_rootData->to;
    m_state.MetricFlag = m_rootData->metricFlag;
    RenderSum(true);
}

void frmGraphs::RenderSum(bool root) {
    const auto& data = root ? m_rootData : m_sumData;
    if (!data) return;
    QcpChart* chart = root ? RootGraph : SumGraph;
    const AutoLimits lim = DrawSumChart(*chart, *data, sumView(root));
    const size_t t = size_t(root ? TimeTab::Root : TimeTab::Sum);
    m_state.AutoMax[t] = lim.max;
    m_state.AutoMin[t] = lim.min;
    // A single profile is its own average: the AVE box ends unticked.
    QCheckBox* ave = (root ? chkProfileRoot : chkProfileSum)[5];
    if (m_state.profcnt == 0 && ave->isChecked()) {
        const QSignalBlocker block(ave);
        ave->setChecked(false);
    }
}

SingleView frmGraphs::lineView(bool temp) const {
    SingleView v;
    v.legend = (temp ? chkLegendTemp : chkLegendSLG)->isChecked();
    v.markers = (temp ? chkMarkerTemp : chkMarkerSLG)->isChecked();
    QListWidget* list = temp ? lstDataLinesTemp : lstDataLines;
    for (int i = 0; i < list->count(); ++i)
        v.hidden.push_back(list->item(i)->checkState() != Qt::Checked);
    return v;
}

void frmGraphs::fillDataLines(bool temp, qint64 profile) {
    QListWidget* list = temp ? lstDataLinesTemp : lstDataLines;
    const QString& prefix = temp ? kTempPrefix : kSLPrefix;
    const QSignalBlocker block(list);
    list->setEnabled(false);
    list->clear();
    const std::vector<DataLine> lines =
        temp ? TempDataLines(DbConnection(), profile) : SingleDataLines(DbConnection(), profile);
    const bool gauge = BlockRainGaugeActive(m_state.BlockID);
    for (const DataLine& line : lines) {
        auto* item = new QListWidgetItem(line.text, list);
        item->setData(Qt::UserRole, line.code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The stored choice of this block's line; a missing one is stored as shown.
        if (!HasHiddenLine(prefix, m_state.BlockID, line.code))
            SaveHiddenLine(prefix, m_state.BlockID, line.code, false);
        bool shown = !ReadHiddenLine(prefix, m_state.BlockID, line.code);
        if (line.code == kCodeRainGauge && !gauge) shown = false;
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
    (temp ? m_tempListProfile : m_slListProfile) = profile;
}

void frmGraphs::updateSwatches(bool temp) {
    QListWidget* list = temp ? lstDataLinesTemp : lstDataLines;
    std::vector<QColor> colours;
    if (temp && m_tempData)
        colours = TempLineColours(*m_tempData);
    else if (!temp && m_singleData)
        colours = SingleLineColours(*m_singleData);
    for (int i = 0; i < list->count() && i < int(colours.size()); ++i)
        list->item(i)->setIcon(Swatch(colours[size_t(i)]));
}

void frmGraphs::DrawSLGraph(qint64 profile) {
    // The list always shows the lines of the profile asked for, also when
    // its window holds no readings.
    if (m_slListProfile != profile) fillDataLines(false, profile);
    std::optional<SingleChartData> data;
    try {
        data = LoadSingleChartData(DbConnection(), m_state.BlockID, profile, dtpToSL->date(),
                                   m_state.ViewDays);
    } catch (const DbError& e) {
        ReportBuildFailure(LoadText(308), e);
        return;
    }
    m_state.DateFrom = data->from;
    m_state.DateTo = data->to;
    m_state.MetricFlag = data->metricFlag;
    if (data->readings == 0) {
        NoInfoMessage();
        lstDataLines->setEnabled(false);
        return;
    }
    lstDataLines->setEnabled(true);
    m_singleData = std::move(data);
    RenderSL();
    lstDataLines->scrollToTop();
    m_state.LastSingleProfile = profile;
}

void frmGraphs::RenderSL() {
    if (!m_singleData || m_slListProfile != m_singleData->profileId) return;
    const AutoLimits lim = BuildSLGraphSeries(*SLGraph, *m_singleData, lineView(false));
    m_state.AutoMax[size_t(TimeTab::Single)] = lim.max;
    m_state.AutoMin[size_t(TimeTab::Single)] = lim.min;
    updateSwatches(false);
}

void frmGraphs::DrawTempGraph(qint64 profile) {
    if (m_tempListProfile != profile) fillDataLines(true, profile);
    std::optional<TempChartData> data;
    try {
        data = LoadTempChartData(DbConnection(), m_state.BlockID, profile, dtpToTemp->date(),
                                 m_state.ViewDays);
    } catch (const DbError& e) {
        ReportBuildFailure(LoadText(113), e);
        return;
    }
    m_state.DateFrom = data->from;
    m_state.DateTo = data->to;
    m_state.MetricFlag = data->metricFlag;
    if (data->readings == 0) {
        NoInfoMessage();
        lstDataLinesTemp->setEnabled(false);
        return;
    }
    lstDataLinesTemp->setEnabled(true);
    m_tempData = std::move(data);
    RenderTemp();
    lstDataLinesTemp->scrollToTop();
    m_state.LastTempProfile = profile;
}

void frmGraphs::RenderTemp() {
    if (!m_tempData || m_tempListProfile != m_tempData->profileId) return;
    const AutoLimits lim = BuildTempGraphSeries(*TempGraph, *m_tempData, lineView(true));
    m_state.AutoMax[size_t(TimeTab::Temp)] = lim.max;
    m_state.AutoMin[size_t(TimeTab::Temp)] = lim.min;
    updateSwatches(true);
}

}  // namespace tilm
