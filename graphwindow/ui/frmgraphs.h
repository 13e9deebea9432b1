#pragma once
// The graph window of one block: five tabs (Single, Sum, Depth, Root SUM,
// Temp), each a chart with its settings frame. Registered as "G<block id>".
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <array>
#include <optional>

#include "childwindow.h"
#include "graphwindowstate.h"
#include "qcpchart.h"
#include "singlechart.h"
#include "sumchart.h"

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

    // Chart builds and the handlers that run them.
    void DrawSumGraph();
    void DrawSLGraph(qint64 profile);
    void cmdReloadSL_Click();
    void cmdReloadSum_Click();
    void ApplySumScale();
    void ApplySLScale();
    // Copies the shown tab's chart to the clipboard as a picture.
    void mnuCopy_Click();
    QcpChart* currentChart() const;

    const GraphWindowState& state() const { return m_state; }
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

    // Depth tab (drawn by its own build).
    std::array<QRadioButton*, 3> optProfileV{};
    QCheckBox *chkMarkerV = nullptr, *chkLegendV = nullptr;

    // Root SUM tab (drawn by its own build).
    std::array<QRadioButton*, 4> optProfileSelRoot{};
    std::array<QCheckBox*, 6> chkProfileRoot{};
    std::array<QLineEdit*, 6> txtAxRoot{};
    std::array<QCheckBox*, 3> chkCultivarRoot{};
    QCheckBox *chkMarkerRoot = nullptr, *chkLegendRoot = nullptr, *chkAutoRoot = nullptr;
    std::array<QLineEdit*, 2> txtMaxMinRoot{};
    QDateEdit* dtpToRoot = nullptr;
    QGroupBox* frameDaysBackRoot = nullptr;
    std::array<QRadioButton*, 4> optDaysBackRoot{};

    // Temp tab (drawn by its own build).
    std::array<QRadioButton*, 3> optProfileTemp{};
    QListWidget* lstDataLinesTemp = nullptr;
    QCheckBox *chkMarkerTemp = nullptr, *chkLegendTemp = nullptr, *chkAutoTemp = nullptr;
    std::array<QLineEdit*, 2> txtMaxMinTemp{};
    QDateEdit* dtpToTemp = nullptr;
    QGroupBox* frameDaysBackTemp = nullptr;
    std::array<QRadioButton*, 4> optDaysBackTemp{};

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool m_placed = false;
    struct TimeTab {
        QGroupBox* frame;
        QCheckBox *marker, *legend, *autoScale;
        std::array<QLineEdit*, 2> maxMin;
        QDateEdit* dtp;
        QPushButton *reload, *left, *right;
        QGroupBox* days;
        std::array<QRadioButton*, 4> daysOpt;
    };
    TimeTab buildTimeTab(QWidget* frame, QVBoxLayout* layout, const QString& suffix,
                         const QString& maxText, const QString& maxName, const QString& daysName,
                         const QString& daysOptName, const QString& dtpName);
    void buildSumPanels(QVBoxLayout* layout, bool root);
    void wireHandlers();
    void RenderSum();
    void RenderSL();
    void FillSLDataLines(qint64 profile);
    void restoreSLListTicks();
    void updateSLSwatches();
    void selectProfileSL(int index);
    void selectPanel(int index);
    void setViewDays(int option);
    void moveDays(int direction);
    void syncMarkersLegend(QCheckBox* source, bool markers);
    qint64 selectedSLProfile() const;
    std::vector<qint64> profileIds() const;
    SumView sumView() const;
    QString windowTag() const;

    GraphWindowState m_state;
    std::optional<SumChartData> m_sumData;
    std::optional<SingleChartData> m_singleData;
    std::vector<DataLine> m_slLines;
};

// Opens (or brings forward) the graph window of a block and sets it up.
void OpenGraph(qint64 blockId);

}  // namespace tilm
