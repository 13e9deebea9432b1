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

// Builds the failure text from string 1100, with the chart name put in its %1, then a newline and
// the database error's own message; the Sum, Root, Single and Temp builds pass their chart names
// from the string table.
void ReportBuildFailure(const QString& chart, const DbError& e) {
    ShowUserMessage(MessageIcon::Critical, QString(),
                    LoadText(1100).arg(chart) + QLatin1Char('\n') + e.message());
}

// Shown by drawProfileTab when the loaded window holds zero readings; the Sum and Root builds
// never show it.
void NoInfoMessage() {
    ShowUserMessage(MessageIcon::Information, QStringLiteral("No info to display"),
                    QStringLiteral("No info found for this profile and specified dates!"));
}

}  // namespace

// Reads the Sum tab's controls, or the Root tab's when root is true, into one SumView. Every
// render calls it afresh, so a change of tick, colour or refill text shows on the next RenderSum
// without loading again.
SumView frmGraphs::sumView(bool root) const {
    const auto& boxes = root ? chkProfileRoot : chkProfileSum;
    const auto& cultivar = root ? chkCultivarRoot : chkCultivar;
    const auto& ax = root ? txtAxRoot : txtAx;
    SumView v;
    // All six profile boxes give a shown flag, index 5 (the AVE box) included, but only the first
    // three carry a cultivar tick and a profile colour.
    for (int i = 0; i < 6; ++i) v.shown[i] = boxes[i]->isChecked();
    for (int i = 0; i < 3; ++i) {
        v.cultivar[i] = cultivar[i]->isChecked();
        v.profileColours[i] = BackColour(boxes[i]);
    }
    v.aveColour = BackColour(boxes[5]);
    // Each of the six ax text boxes gives one refill value, parsed by RefillBoxValue from its text
    // as typed.
    for (int i = 0; i < 6; ++i) v.refill[i] = RefillBoxValue(ax[i]->text());
    v.legend = (root ? chkLegendRoot : chkLegendSum)->isChecked();
    v.markers = (root ? chkMarkerRoot : chkMarkerSum)->isChecked();
    return v;
}

void frmGraphs::DrawSumGraph() {
    drawSumTab(false);
}

void frmGraphs::DrawRootGraph() {
    drawSumTab(true);
}

// A tab with no profile ids returns at once, keeping whatever it loaded before. A failed load
// empties the stored data, so later renders of this tab return early, and it reports the failure
// under string 310 (Root) or 309 (Sum).
void frmGraphs::drawSumTab(bool root) {
    const std::vector<qint64> ids = profileIds();
    if (ids.empty()) return;
    auto& data = root ? m_rootData : m_sumData;
    try {
        // The window ends at the tab's own end date and spans ViewDays days back from it.
        data = LoadSumChartData(DbConnection(), m_state.BlockID, ids,
                                (root ? dtpToRoot : dtpToSum)->date(), m_state.ViewDays, root);
    } catch (const DbError& e) {
        data.reset();
        ReportBuildFailure(LoadText(root ? 310 : 309), e);
        return;
    }
    // These fields are shared by all time tabs, so they always hold the bounds and metric flag of
    // the build that loaded last.
    m_state.DateFrom = data->from;
    m_state.DateTo = data->to;
    m_state.MetricFlag = data->metricFlag;
    RenderSum(root);
}

// Draws only from data already loaded, with no database access. refillOnly picks the lighter
// RedrawSumRefill over a full DrawSumChart. Either way, the axis limits it returns become this
// tab's automatic limits.
void frmGraphs::RenderSum(bool root, bool refillOnly) {
    const auto& data = root ? m_rootData : m_sumData;
    if (!data) return;
    QcpChart* chart = root ? RootGraph : SumGraph;
    const AutoLimits lim = refillOnly ? RedrawSumRefill(*chart, *data, sumView(root))
                                      : DrawSumChart(*chart, *data, sumView(root));
    // AutoMax and AutoMin are indexed by the TimeTab value, one slot per tab.
    const size_t t = size_t(root ? TimeTab::Root : TimeTab::Sum);
    m_state.AutoMax[t] = lim.max;
    m_state.AutoMin[t] = lim.min;
    // A single profile is its own average: the AVE box ends unticked.
    QCheckBox* ave = (root ? chkProfileRoot : chkProfileSum)[5];
    // The blocker keeps the untick from reaching the box's own handlers while this render is still
    // running.
    if (m_state.profcnt == 0 && ave->isChecked()) {
        const QSignalBlocker block(ave);
        ave->setChecked(false);
    }
}

// hidden gets one flag per list row in row order, and row i is line i of the build. A partly
// checked row counts as hidden, because only Qt::Checked is shown.
SingleView frmGraphs::lineView(bool temp) const {
    SingleView v;
    v.legend = (temp ? chkLegendTemp : chkLegendSLG)->isChecked();
    v.markers = (temp ? chkMarkerTemp : chkMarkerSLG)->isChecked();
    QListWidget* list = temp ? lstDataLinesTemp : lstDataLines;
    for (int i = 0; i < list->count(); ++i)
        v.hidden.push_back(list->item(i)->checkState() != Qt::Checked);
    return v;
}

// Blocking the list's signals keeps each added and ticked row from running the list's handlers.
// The list is left disabled: drawProfileTab enables it only after a load that has readings. The
// profile recorded at the end is what drawProfileTab and renderProfileTab compare against.
void frmGraphs::fillDataLines(bool temp, qint64 profile) {
    QListWidget* list = temp ? lstDataLinesTemp : lstDataLines;
    const QString& prefix = temp ? kTempPrefix : kSLPrefix;
    const QSignalBlocker block(list);
    list->setEnabled(false);
    list->clear();
    const std::vector<DataLine> lines =
        temp ? TempDataLines(DbConnection(), profile) : SingleDataLines(DbConnection(), profile);
    // Asked once per fill, because it depends only on the block.
    const bool gauge = BlockRainGaugeActive(m_state.BlockID);
    for (const DataLine& line : lines) {
        auto* item = new QListWidgetItem(line.text, list);
        // renameDataLines later finds each row by this code.
        item->setData(Qt::UserRole, line.code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The stored choice of this block's line; a missing one is stored as shown.
        if (!HasHiddenLine(prefix, m_state.BlockID, line.code))
            SaveHiddenLine(prefix, m_state.BlockID, line.code, false);
        // The choice is kept per block and per line code, under separate prefixes for the SL and
        // Temp lists.
        bool shown = !ReadHiddenLine(prefix, m_state.BlockID, line.code);
        // Without an active rain gauge, the gauge line starts unticked whatever was stored, and
        // the stored choice itself stays as it was.
        if (line.code == kCodeRainGauge && !gauge) shown = false;
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
    (temp ? m_tempListProfile : m_slListProfile) = profile;
}

void frmGraphs::FillSLDataLines(qint64 profile) {
    fillDataLines(false, profile);
}

void frmGraphs::FillTempDataLines(qint64 profile) {
    fillDataLines(true, profile);
}

// Gives each row the colour its line has in the chart. With fewer colours than rows, the extra
// rows keep their old icon.
void frmGraphs::updateSwatches(bool temp) {
    QListWidget* list = temp ? lstDataLinesTemp : lstDataLines;
    const auto& data = temp ? m_tempData : m_singleData;
    if (!data) return;
    const std::vector<QColor> colours = temp ? TempLineColours(*data) : SingleLineColours(*data);
    for (int i = 0; i < list->count() && i < int(colours.size()); ++i)
        list->item(i)->setIcon(Swatch(colours[size_t(i)]));
}

void frmGraphs::DrawSLGraph(qint64 profile) {
    drawProfileTab(false, profile);
}

void frmGraphs::DrawTempGraph(qint64 profile) {
    drawProfileTab(true, profile);
}

// The list is refilled only when it shows another profile than the one asked for. A failed load is
// reported under string 113 (Temp) or 308 (Single) and keeps the previous stored data.
void frmGraphs::drawProfileTab(bool temp, qint64 profile) {
    // The list always shows the lines of the profile asked for, also when
    // its window holds no readings.
    QListWidget* list = temp ? lstDataLinesTemp : lstDataLines;
    if ((temp ? m_tempListProfile : m_slListProfile) != profile) {
        if (temp)
            FillTempDataLines(profile);
        else
            FillSLDataLines(profile);
    }
    std::optional<ProfileChartData> data;
    try {
        data = temp ? LoadTempChartData(DbConnection(), m_state.BlockID, profile, dtpToTemp->date(),
                                        m_state.ViewDays)
                    : LoadSingleChartData(DbConnection(), m_state.BlockID, profile, dtpToSL->date(),
                                          m_state.ViewDays);
    } catch (const DbError& e) {
        ReportBuildFailure(LoadText(temp ? 113 : 308), e);
        return;
    }
    // These are taken even from a window that holds no readings.
    m_state.DateFrom = data->from;
    m_state.DateTo = data->to;
    m_state.MetricFlag = data->metricFlag;
    // With no readings the stored data, the chart and the last-profile field stay as they were.
    // renderProfileTab then finds the list's profile differs from the data's, and draws nothing.
    if (data->readings == 0) {
        NoInfoMessage();
        list->setEnabled(false);
        return;
    }
    list->setEnabled(true);
    (temp ? m_tempData : m_singleData) = std::move(data);
    // The data is stored before rendering, because renderProfileTab reads it from the member.
    renderProfileTab(temp);
    list->scrollToTop();
    (temp ? m_state.LastTempProfile : m_state.LastSingleProfile) = profile;
}

void frmGraphs::renderProfileTab(bool temp) {
    const auto& data = temp ? m_tempData : m_singleData;
    // Old data would otherwise be drawn with hidden flags taken from another profile's rows; this
    // happens after a failed or empty load whose list was already refilled.
    if (!data || (temp ? m_tempListProfile : m_slListProfile) != data->profileId) return;
    const AutoLimits lim = temp ? BuildTempGraphSeries(*TempGraph, *data, lineView(true))
                                : BuildSLGraphSeries(*SLGraph, *data, lineView(false));
    const size_t t = size_t(temp ? TimeTab::Temp : TimeTab::Single);
    m_state.AutoMax[t] = lim.max;
    m_state.AutoMin[t] = lim.min;
    updateSwatches(temp);
}

// Only the texts change: row order, check states and codes stay. Nothing happens when no profile
// was ever listed (0), and a row whose code is no longer returned keeps its old text.
void frmGraphs::renameDataLines(bool temp) {
    const qint64 profile = temp ? m_tempListProfile : m_slListProfile;
    if (profile == 0) return;
    QListWidget* list = temp ? lstDataLinesTemp : lstDataLines;
    const std::vector<DataLine> lines = ProfileDataLines(DbConnection(), profile, temp);
    const QSignalBlocker block(list);
    for (int i = 0; i < list->count(); ++i) {
        const int code = list->item(i)->data(Qt::UserRole).toInt();
        for (const DataLine& line : lines)
            if (line.code == code) {
                list->item(i)->setText(line.text);
                break;
            }
    }
}

// Nothing happens before a block is set. A database error midway keeps whatever was already
// renamed, and every chart that holds loaded data is still drawn again.
void frmGraphs::renewChartTexts() {
    if (m_state.BlockID == 0) return;
    // The texts a build took from the string table along with the readings.
    try {
        SqliteDb& db = DbConnection();
        const QString caption = BlockCultivarCaption(db, m_state.BlockID);
        for (auto* data : {&m_sumData, &m_rootData})
            if (*data) (*data)->caption = caption;
        if (m_depthData) m_depthData->caption = caption;
        for (auto* data : {&m_singleData, &m_tempData}) {
            if (!*data) continue;
            (*data)->caption = caption;
            const ProfileDetails details = ReadProfileDetails(db, (*data)->profileId);
            // A profile not found keeps its old extra line name and axis title.
            if (details.found) {
                (*data)->extraName = ExtraSensorLineName(details.tempType);
                (*data)->extraAxisTitle = ReadAirPlantAxis(details.tempType);
            }
        }
        renameDataLines(false);
        renameDataLines(true);
    } catch (const DbError&) {
        // What could not be read keeps the texts it had.
    }
    {
        // Each chart's redraw sits in its own block, so that chart's RedrawOnce guard ends before
        // the next chart is drawn.
        const QcpChart::RedrawOnce once(SLGraph);
        if (m_singleData) {
            RenderSL();
            ApplySLScale();
        }
    }
    {
        const QcpChart::RedrawOnce once(TempGraph);
        if (m_tempData) {
            RenderTemp();
            ApplyTempScale();
        }
    }
    for (bool root : {false, true}) {
        const QcpChart::RedrawOnce once(root ? RootGraph : SumGraph);
        // A tab that never loaded, or whose last load failed, is skipped.
        if (!(root ? m_rootData : m_sumData)) continue;
        RenderSum(root);
        ApplyScale(root ? TimeTab::Root : TimeTab::Sum);
    }
    // With no depth data, the Depth chart is shown as the empty chart with its default axis.
    if (m_depthData)
        tilm::DrawDepthGraph(*VGraph, *m_depthData, chkLegendV->isChecked(),
                             chkMarkerV->isChecked());
    else
        showEmptyDepthChart();
}

}  // namespace tilm
