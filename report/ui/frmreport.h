#pragma once

// The irrigation report window: the farm map, the report grid with its
// categories and sort orders, the withdrawal list and the category colours.
// Registered under "Report".

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "childwindow.h"
#include "reportgrid.h"
#include "reportrows.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPagedPaintDevice;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace tilm {

class ProfileIcon;

// Opens the report window, or brings the open one to the front.
void OpenReportWindow();

// Opens the graph window of a block; the program wires it to the graph window.
using ReportGraphOpener = std::function<void(qint64 blockId)>;
void SetReportGraphOpener(ReportGraphOpener opener);

// Asks the user for a colour; an invalid colour means the user cancelled.
using ReportColourChooser = std::function<QColor(const QColor& initial, QWidget* parent)>;
// Replaces the colour dialog (tests); null restores QColorDialog.
void SetReportColourChooser(ReportColourChooser chooser);

// Asks the user for a new map picture; an empty path means the user cancelled.
using ReportPictureChooser = std::function<QString(QWidget* parent)>;
// Replaces the file dialog (tests); null restores QFileDialog.
void SetReportPictureChooser(ReportPictureChooser chooser);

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

    // Prints the report on the printer in descending order of the report
    // mode's percentage (the Report tab keeps that order) and ends the
    // document. False when the printer could not start the document.
    bool PrintReport(QPagedPaintDevice* printer);

    // The farm map and its profile icons.
    void lstProfile_ItemCheck(QListWidgetItem* item);
    void chkMarkAllDots_Click();
    void cmdBrowseMap_Click();
    void ImgIcon_MouseDown(int index, Qt::MouseButton button, Qt::MouseButtons buttons);
    // x and y: the pointer inside the icon, in twips.
    void ImgIcon_MouseMove(int index, Qt::MouseButtons buttons, int x, int y);
    void ImgIcon_MouseUp(int index);
    void ImgIcon_DblClick(int index);
    // The ticked profiles' icons take their pictures under the report mode.
    void RepictureIcons();
    // The first loaded icon of a profile, or null.
    ProfileIcon* IconOfProfile(qint64 profileId) const;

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
    // Map icons: 0 is the hidden template, 1 .. LoadedIconCount are loaded.
    std::vector<ProfileIcon*> ImgIcon;
    int LoadedIconCount = 0;
    bool IconDragArmed = false;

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
    void fitColumnsToTexts();
    void buildMapIcons();
    ProfileIcon* loadIcon();
    QPixmap iconPicture(const ReportRow& row);
    void lstProfile_ItemChanged(QListWidgetItem* item);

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
    QHash<qint64, bool> m_ticked;  // the check each list item had last
    std::array<QPixmap, 3> m_iconPictures;
};

}  // namespace tilm
