#pragma once

// The irrigation report window: the farm map, the report grid with its
// categories and sort orders, the withdrawal list and the category colours.
// Registered under "Report".

#include <QColor>
#include <QStringList>
#include <array>
#include <functional>

#include "childwindow.h"
#include "reportgrid.h"
#include "reportrows.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace tilm {

// Opens the report window, or brings the open one to the front.
void OpenReportWindow();

// Opens the graph window of a block; the program wires it to the graph window.
using ReportGraphOpener = std::function<void(qint64 blockId)>;
void SetReportGraphOpener(ReportGraphOpener opener);

// Asks the user for a colour; an invalid colour means the user cancelled.
using ReportColourChooser = std::function<QColor(const QColor& initial, QWidget* parent)>;
// Replaces the colour dialog (tests); null restores QColorDialog.
void SetReportColourChooser(ReportColourChooser chooser);

class frmReport : public ChildWindow {
    Q_OBJECT
  public:
    static constexpr int kTabMap = 0;
    static constexpr int kTabReport = 1;
    static constexpr int kTabWithdrawal = 2;
    static constexpr int kTabSettings = 3;

    explicit frmReport(QWidget* parent = nullptr);

    void Form_Load() override;
    void Form_Unload() override;

    void ApplyReportCaptions();
    void ml_RuntimeSupport_LanguageChanged(int languageId, const QString& languageName);

    // Grid, categories and sorting.
    void FillReportGrid();
    void optReport_Click(int index);
    void optSort_Click(int index);
    void lblColour_Click(int index);

    // Stored state.
    void LoadReportColours();
    void SaveReportColours();
    void SaveReportLayout();
    void SaveIconPositions();

    // Opens the graph window of the block the profile belongs to, when the
    // main window has room for it.
    void OpenGraphOfProfile(qint64 profileId);

    const ReportRows& rows() const { return ReportRows_; }
    int reportMode() const { return ReportMode; }
    int sortMode() const { return SortMode; }
    const QStringList& categoryColours() const { return CategoryColours; }
    // The grid's column widths in twips.
    std::array<int, kReportColumnCount> columnWidthsTwips() const { return m_colTwips; }
    void setColumnWidthTwips(int column, int twips);

    // Controls, named as the window's own.
    QTabWidget* SSTab1 = nullptr;
    QFrame* frmPic = nullptr;
    QLabel* imgFarm = nullptr;
    QPushButton* cmdBrowseMap = nullptr;
    QLabel* Label4 = nullptr;
    QGroupBox* frmWorking = nullptr;
    std::array<QRadioButton*, 2> optReport{};
    QGroupBox* frmSort = nullptr;
    std::array<QRadioButton*, 6> optSort{};
    QTableWidget* msfReport = nullptr;
    QCheckBox* chkMarkAllDots = nullptr;
    QListWidget* lstProfile = nullptr;
    QGroupBox* Frame2 = nullptr;
    std::array<QLabel*, 3> Label123{};
    std::array<QLabel*, 3> lblColour{};

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void Form_Resize();
    void fitCaptions();
    void SSTab1_Click(int index);
    void placeInMainWindow();
    void applyColumnWidths(const std::array<int, kReportColumnCount>& twips);
    void fitColumnsToHeadings();

    ReportRows ReportRows_;
    int ReportMode = kReportOnSum;
    int SortMode = 0;
    QStringList CategoryColours;
    std::array<int, kReportColumnCount> m_colTwips = DefaultReportColumnWidths();
    bool m_settingWidths = false;
    // Columns whose width the user has dragged while the window is open.
    std::array<bool, kReportColumnCount> m_userWidth{};
    bool m_storedWidthsRead = false;
    bool m_loading = true;  // until the load has run: option changes run no handlers
    bool m_placed = false;
};

}  // namespace tilm
