#pragma once
// The graph window of one block: five tabs (Single, Sum, Depth, Root SUM,
// Temp), each a chart with its settings frame. Registered as "G<block id>".
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <array>
#include <functional>
#include <optional>

#include "childwindow.h"
#include "depthchart.h"
#include "graphviewsettings.h"
#include "graphwindowstate.h"
#include "qcpchart.h"
#include "singlechart.h"
#include "sumchart.h"
#include "tempchart.h"

namespace tilm {

class frmGraphs : public ChildWindow {
    Q_OBJECT
  public:
    explicit frmGraphs(QWidget* parent = nullptr);

    void Form_Load() override;
    void Form_Unload() override;
    void SetupForm() override;
    void ApplyCaptions();
    void GraphTab_Click();

    // Chart builds (frmgraphscharts.cpp). The Temp chart is built like the
    // Single chart; each has its own routines, which share the work.
    void DrawSumGraph();
    void DrawRootGraph();
    void DrawSLGraph(qint64 profile);
    void DrawTempGraph(qint64 profile);
    void DrawDepthGraph(qint64 profile);
    // The data-line lists: the profile's lines with their stored ticks.
    void FillSLDataLines(qint64 profile);
    void FillTempDataLines(qint64 profile);

    // Date window navigation (frmgraphsnavigation.cpp): the handlers of each
    // time tab's controls, all four tabs alike.
    void dtpToSL_Change();
    void dtpToSum_Change();
    void dtpToTemp_Change();
    void dtpToRoot_Change();
    void cmdLeftSL_Click();
    void cmdLeftSum_Click();
    void cmdLeftTemp_Click();
    void cmdLeftRoot_Click();
    void cmdRightSL_Click();
    void cmdRightSum_Click();
    void cmdRightTemp_Click();
    void cmdRightRoot_Click();
    void cmdReloadSL_Click();
    void cmdReloadSum_Click();
    void cmdReloadTemp_Click();
    void cmdReloadRoot_Click();
    void optDaysBackSL_Click(int index);
    void optDaysBackSum_Click(int index);
    void optDaysBackTemp_Click(int index);
    void optDaysBackRoot_Click(int index);
    void optDaysBackSL_DblClick(int index);
    void optDaysBackSum_DblClick(int index);
    void optDaysBackTemp_DblClick(int index);
    void optDaysBackRoot_DblClick(int index);
    void optProfileSL_Click(int index);
    void optProfileTemp_Click(int index);
    // The "Custom" period's question; tests answer it.
    using InputBox = std::function<std::optional<QString>(
        const QString& prompt, const QString& title, const QString& defaultAnswer)>;
    void setInputBox(InputBox box) { m_inputBox = std::move(box); }

    // Depth tab (frmgraphsdepth.cpp).
    void optProfileV_Click(int index);
    void dtpDate1_Change();
    void dtpDate2_Change();
    void cmdReloadV_Click();

    // Axis scaling (frmgraphsscaling.cpp).
    void ApplyScale(TimeTab tab);
    void ApplySLScale() { ApplyScale(TimeTab::Single); }
    void ApplySumScale() { ApplyScale(TimeTab::Sum); }
    void ApplyTempScale() { ApplyScale(TimeTab::Temp); }
    void ApplyRootScale() { ApplyScale(TimeTab::Root); }
    void chkAuto_Click(TimeTab tab);
    void txtMaxMin_Change(TimeTab tab, int index);

    // Chart read-out (frmgraphsreadout.cpp).
    void PointClicked(TimeTab tab, double x, double y);

    // Legend and markers (frmgraphslegend.cpp); tab is the GraphTab index.
    void chkLegend_Click(int tab);
    void chkMarker_Click(int tab);

    // Line visibility (frmgraphsvisibility.cpp).
    void chkProfileSum_Click(int index);
    void chkProfileRoot_Click(int index);
    void chkCultivar_Click(int index);
    void chkCultivarRoot_Click(int index);
    void optProfileSel_Click(int index);
    void optProfileSelRoot_Click(int index);
    void lstDataLines_ItemCheck(int item);
    void lstDataLinesTemp_ItemCheck(int item);
    void lstDataLines_Scroll();
    void lstDataLinesTemp_Scroll();

    // Refill value boxes (frmgraphsrefill.cpp).
    void txtAx_Change(int index);
    void txtAxRoot_Change(int index);
    void txtAx_LostFocus(int index);
    void txtAxRoot_LostFocus(int index);
    void UpDownRAW_Change(int index);
    void UpDownRAWRoot_Change(int index);

    // Copies the shown tab's chart to the clipboard as a picture.
    Q_INVOKABLE void mnuCopy_Click();
    QcpChart* currentChart() const;
    QcpChart* chartOf(TimeTab tab) const;

    const GraphWindowState& state() const { return m_state; }
    // The end of a time tab's window: its picker's day with the time of day
    // it holds (midnight unless the day came from now).
    QDateTime endMoment(TimeTab tab) const;
    int profcnt() const { return m_state.profcnt; }

    // Controls, named as the window's design names them.
    QTabWidget* GraphTab = nullptr;
    QcpChart *SLGraph = nullptr, *SumGraph = nullptr, *VGraph = nullptr, *RootGraph = nullptr,
             *TempGraph = nullptr;
    QGroupBox *frameSettingsSL = nullptr, *frameSettingsSum = nullptr, *frameSettingsV = nullptr,
              *frameSettingsRoot = nullptr, *frameSettingsTemp = nullptr;

    // Single tab.
    std::array<QRadioButton*, 3> optProfileSL{};
    QListWidget* lstDataLines = nullptr;
    QCheckBox *chkMarkerSLG = nullptr, *chkLegendSLG = nullptr, *chkAutoSLG = nullptr;
    std::array<QLineEdit*, 2> txtMaxMinSLG{};
    QDateEdit* dtpToSL = nullptr;
    QPushButton *cmdReloadSL = nullptr, *cmdLeftSL = nullptr, *cmdRightSL = nullptr;
    QGroupBox* frameDaysBack = nullptr;
    std::array<QRadioButton*, 4> optDaysBackSL{};

    // Sum tab.
    std::array<QRadioButton*, 4> optProfileSel{};
    std::array<QWidget*, 4> frmProf{};
    std::array<QCheckBox*, 6> chkProfileSum{};
    std::array<QLineEdit*, 6> txtAx{};
    std::array<QCheckBox*, 3> chkCultivar{};
    QCheckBox *chkMarkerSum = nullptr, *chkLegendSum = nullptr, *chkAutoSum = nullptr;
    std::array<QLineEdit*, 2> txtMaxMinSumG{};
    QDateEdit* dtpToSum = nullptr;
    QPushButton *cmdReloadSum = nullptr, *cmdLeftSum = nullptr, *cmdRightSum = nullptr;
    QGroupBox* frameDaysBackSum = nullptr;
    std::array<QRadioButton*, 4> optDaysBackSum{};
    std::array<QSpinBox*, 6> UpDownRAW{};

    // Depth tab.
    std::array<QRadioButton*, 3> optProfileV{};
    QCheckBox *chkMarkerV = nullptr, *chkLegendV = nullptr;
    QGroupBox *frmDate1 = nullptr, *frmDate2 = nullptr;
    QDateEdit *dtpDate1 = nullptr, *dtpDate2 = nullptr;
    QComboBox *cmbTime1 = nullptr, *cmbTime2 = nullptr;
    QPushButton* cmdReloadV = nullptr;

    // Root SUM tab.
    std::array<QRadioButton*, 4> optProfileSelRoot{};
    std::array<QWidget*, 4> frmProfRoot{};
    std::array<QSpinBox*, 6> UpDownRAWRoot{};
    QPushButton *cmdReloadRoot = nullptr, *cmdLeftRoot = nullptr, *cmdRightRoot = nullptr;
    std::array<QCheckBox*, 6> chkProfileRoot{};
    std::array<QLineEdit*, 6> txtAxRoot{};
    std::array<QCheckBox*, 3> chkCultivarRoot{};
    QCheckBox *chkMarkerRoot = nullptr, *chkLegendRoot = nullptr, *chkAutoRoot = nullptr;
    std::array<QLineEdit*, 2> txtMaxMinRoot{};
    QDateEdit* dtpToRoot = nullptr;
    QGroupBox* frameDaysBackRoot = nullptr;
    std::array<QRadioButton*, 4> optDaysBackRoot{};

    // Temp tab.
    std::array<QRadioButton*, 3> optProfileTemp{};
    QPushButton *cmdReloadTemp = nullptr, *cmdLeftTemp = nullptr, *cmdRightTemp = nullptr;
    QListWidget* lstDataLinesTemp = nullptr;
    QCheckBox *chkMarkerTemp = nullptr, *chkLegendTemp = nullptr, *chkAutoTemp = nullptr;
    std::array<QLineEdit*, 2> txtMaxMinTemp{};
    QDateEdit* dtpToTemp = nullptr;
    QGroupBox* frameDaysBackTemp = nullptr;
    std::array<QRadioButton*, 4> optDaysBackTemp{};

  protected:
    void showEvent(QShowEvent* event) override;
    // A double click on a period option goes to its group's DblClick handler.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool m_placed = false;
    struct TimeTabBoxes {
        QGroupBox* frame;
        QCheckBox *marker, *legend, *autoScale;
        std::array<QLineEdit*, 2> maxMin;
        QDateEdit* dtp;
        QPushButton *reload, *left, *right;
        QGroupBox* days;
        std::array<QRadioButton*, 4> daysOpt;
    };
    // The controls of one time tab, by TimeTab.
    struct TimeTabControls {
        int graphTab = 0;  // its index in GraphTab
        QcpChart* chart = nullptr;
        QDateEdit* dtp = nullptr;
        QCheckBox* autoScale = nullptr;
        std::array<QLineEdit*, 2> maxMin{};
        std::array<QRadioButton*, 4> days{};
        QListWidget* list = nullptr;  // Single and Temp
    };
    TimeTabBoxes buildTimeTab(QWidget* frame, QVBoxLayout* layout, const QString& suffix,
                              const QString& maxText, const QString& maxName,
                              const QString& daysName, const QString& daysOptName,
                              const QString& dtpName);
    void buildSumPanels(QVBoxLayout* layout, bool root);
    void buildDepthTab(QVBoxLayout* layout);
    void wireHandlers();
    void wireNavigation();
    void wireVisibility();
    void wireRefill();
    const TimeTabControls& tabControls(TimeTab tab) const { return m_tabs[size_t(tab)]; }
    // The work the time tabs' handlers share, by tab.
    void endDateChanged(TimeTab tab);
    void dayBack(TimeTab tab);
    void dayForward(TimeTab tab);
    void refreshData(TimeTab tab);
    void periodChosen(TimeTab tab, int index);
    bool& loaded(TimeTab tab);
    void clearOtherFlags(TimeTab tab);
    // Sets the end of every time tab: the pickers show its day, and the
    // window keeps its time of day beside them.
    void setAllEndMoments(const QDateTime& end);
    void setEndMoment(TimeTab tab, const QDateTime& end);
    void rebuildTab(TimeTab tab);
    QDateTime tabFirst(TimeTab tab) const;
    QDateTime tabLast(TimeTab tab) const;
    qint64 checkedProfile(const std::array<QRadioButton*, 3>& options) const;
    void setProfileBounds(qint64 profile);
    void drawSumTab(bool root);
    // refillOnly: a refill value changed; the loaded data are drawn as they were.
    void RenderSum(bool root, bool refillOnly = false);
    void drawProfileTab(bool temp, qint64 profile);
    void renderProfileTab(bool temp);
    void RenderSL() { renderProfileTab(false); }
    void RenderTemp() { renderProfileTab(true); }
    void fillDataLines(bool temp, qint64 profile);
    // The work the Sum and Root SUM boxes, and the Single and Temp lists,
    // share.
    void profileBoxChanged(bool root, int index);
    void cultivarBoxChanged(bool root, int index);
    void showRefillPanel(bool root, int index);
    void dataLineChecked(bool temp, int item);
    void refillValueChanged(bool root);
    void storeRefillValues(bool root);
    void spinnerStepped(bool root, int index);
    void updateSwatches(bool temp);
    SumView sumView(bool root) const;
    SingleView lineView(bool temp) const;
    void syncBoxes(int tab, bool markers);
    std::vector<qint64> profileIds() const;
    QString windowTag() const;
    void fillTimeList(int which);
    // Both dates on the newest reading day of the Depth tab's profile, with
    // that day's times listed; nothing changes for a profile without readings.
    void openDepthOnNewestReading();
    // The Depth chart before its first draw: its frame, without a time axis.
    void showEmptyDepthChart();
    // After a language change: the charts' titles, axis titles and series
    // names and the line lists' texts in the new language, made from what
    // each tab loaded (its readings are not read again).
    void renewChartTexts();
    void renameDataLines(bool temp);
    void updateSpinners(bool root);

    GraphWindowState m_state;
    std::array<TimeTabControls, 4> m_tabs{};
    // The time of day each end-date picker holds, by TimeTab.
    std::array<QTime, 4> m_endTimeOfDay{QTime(0, 0), QTime(0, 0), QTime(0, 0), QTime(0, 0)};
    std::optional<SumChartData> m_sumData, m_rootData;
    std::optional<SingleChartData> m_singleData;
    std::optional<TempChartData> m_tempData;
    std::optional<DepthChartData> m_depthData;
    // The profile whose lines each list shows (Single, Temp).
    qint64 m_slListProfile = 0, m_tempListProfile = 0;
    InputBox m_inputBox;
};

// Opens (or brings forward) the graph window of a block and sets it up.
void OpenGraph(qint64 blockId);

}  // namespace tilm
