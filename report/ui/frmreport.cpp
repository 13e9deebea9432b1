/*
 * A Qt child window with four tabs over the computed report rows: a farm map, the colour-coded
 * report grid, a tickable list of profiles, and the three category colours. Form_Load computes the
 * rows, fills the list and restores the report mode, mark-all setting, ticks and last tab;
 * m_loading keeps the option buttons' toggle handlers quiet while it does. The report and sort
 * options each refill the grid, which colours every row by its category. Column widths live in
 * twips in m_colTwips, which follows user drags, while m_settingWidths marks widths set by code.
 * Form_Unload writes icon places, layout and colours in one transaction.
 */
#include "frmreport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <memory>
#include <utility>

#include "dbsettings.h"
#include "formregistry.h"
#include "headerfit.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "profileicon.h"
#include "programfolder.h"
#include "reportmap.h"
#include "reportprint.h"
#include "twips.h"
#include "usersettings.h"

namespace tilm {

namespace {

// Set from outside; when empty, lblColour_Click falls back to QColorDialog and OpenGraphOfProfile
// does nothing.
ReportGraphOpener g_graphOpener;
ReportColourChooser g_colourChooser;

// The first four name the settings-store section and keys; kColWidthsRow and kColoursRow name rows
// of the database's Settings table.
const QString kSettings = QStringLiteral("Settings");
const QString kReportOnWhat = QStringLiteral("ReportOnWhat");
const QString kMarkAllDots = QStringLiteral("MarkAllDots");
const QString kLastReportTab = QStringLiteral("LastReportTab");
const QString kColWidthsRow = QStringLiteral("ReportColWidths");
const QString kColoursRow = QStringLiteral("RepColours");

// The tab strip takes this much of the tab control's top; control places
// below are given from the tab control's top.
constexpr int kTabStripTwips = 300;

int twipsToPx(int twips, const QWidget* w, bool vertical = false) {
    return Twips(twips, w, vertical);
}

int pxToTwips(int px, const QWidget* w, bool vertical = false) {
    return ToTwips(px, w, vertical);
}

// Places a control by its twips place inside the tab control.
void place(QWidget* c, int left, int top, int width, int height) {
    const QWidget* ref = c->parentWidget() ? c->parentWidget() : c;
    c->setGeometry(twipsToPx(left, ref), twipsToPx(top, ref, true), twipsToPx(width, ref),
                   twipsToPx(height, ref, true));
}

// The stored integer is used only when it parses after trimming and lies in low..high. Empty,
// non-numeric or out-of-range text gives fallback, so a stored "5" with 0..3 gives fallback.
int clampedSetting(const QString& key, int low, int high, int fallback) {
    const QString text = GetSetting(SettingsRoot::AppTitle, kSettings, key);
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v >= low && v <= high ? v : fallback;
}

// Widens a control whose text needs more room than its place gives.
void fitWidth(QWidget* c) {
    // Only ever grows a control, never shrinks it.
    const int need = c->sizeHint().width();
    if (need > c->width()) c->resize(need, c->height());
}

// Lines up option buttons at their places, moving each right of the one
// before when a longer caption needs the room; the frame grows to hold them.
void fitOptionRow(QGroupBox* frame, const std::vector<QWidget*>& leftToRight) {
    // right starts at 0, so the first control never moves. Each later control is pushed to 8 px
    // past the previous one's right edge when it comes closer; a control ending at 150 followed by
    // one at x 140 moves it to 158. The frame keeps 4 px below the lowest control and 8 px right
    // of the last.
    int right = 0;
    for (QWidget* c : leftToRight) {
        fitWidth(c);
        if (c->x() < right + 8 && right > 0) c->move(right + 8, c->y());
        right = c->x() + c->width();
        if (c->y() + c->height() + 4 > frame->height())
            frame->resize(frame->width(), c->y() + c->height() + 4);
    }
    if (right + 8 > frame->width()) frame->resize(right + 8, frame->height());
}

// Withdrawal list items sort alphabetically, whatever the case of their letters.
class ProfileItem : public QListWidgetItem {
  public:
    using QListWidgetItem::QListWidgetItem;
    // Letters compare without case first; only names equal but for case fall back to the
    // case-sensitive order, so "ABC" sorts before "abc" and the order stays total.
    bool operator<(const QListWidgetItem& other) const override {
        const int c = QString::compare(text(), other.text(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : text() < other.text();
    }
};

// The colour is also kept as a widget property, which lblColour_Click reads back as the dialog's
// starting colour.
void setSwatch(QLabel* label, const QColor& colour) {
    label->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border: 1px solid black; }")
                             .arg(colour.name()));
    label->setProperty("swatchColour", colour);
}

}  // namespace

void OpenReportWindow() {
    OpenChildWindow(QStringLiteral("Report"), new frmReport);
}

void SetReportGraphOpener(ReportGraphOpener opener) {
    g_graphOpener = std::move(opener);
}

void SetReportColourChooser(ReportColourChooser chooser) {
    g_colourChooser = std::move(chooser);
}

frmReport::frmReport(QWidget* parent) : ChildWindow(parent) {
    setObjectName(QStringLiteral("frmReport"));
    // The window object is deleted when it closes, so everything it holds lasts only while it is
    // open.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
}

// Captions stay empty here; ApplyReportCaptions sets them in the current language. Places are
// design twips, and every top on a page subtracts kTabStripTwips because the design measured it
// from the tab control's top, strip included. The toggle handlers act only on the button that
// turns on and not while m_loading is set.
void frmReport::buildControls() {
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto* pageMap = new QWidget;
    auto* pageReport = new QWidget;
    auto* pageWithdrawal = new QWidget;
    auto* pageSettings = new QWidget;
    SSTab1->addTab(pageMap, QString());
    SSTab1->addTab(pageReport, QString());
    SSTab1->addTab(pageWithdrawal, QString());
    SSTab1->addTab(pageSettings, QString());
    const int t = kTabStripTwips;

    // Map.
    frmPic = new QFrame(pageMap);
    frmPic->setObjectName(QStringLiteral("frmPic"));
    frmPic->setFrameShape(QFrame::NoFrame);
    place(frmPic, 120, 360 - t, 8895, 7575);
    imgFarm = new QLabel(frmPic);
    imgFarm->setObjectName(QStringLiteral("imgFarm"));
    imgFarm->setScaledContents(true);
    imgFarm->setFrameShape(QFrame::Box);
    place(imgFarm, 0, 120, 8895, 7455);
    cmdBrowseMap = new QPushButton(pageMap);
    cmdBrowseMap->setObjectName(QStringLiteral("cmdBrowseMap"));
    place(cmdBrowseMap, 240, 8040 - t, 1215, 375);
    connect(cmdBrowseMap, &QPushButton::clicked, this, [this] { cmdBrowseMap_Click(); });
    Label4 = new QLabel(pageMap);
    Label4->setObjectName(QStringLiteral("Label4"));
    QFont small = Label4->font();
    small.setFamily(QStringLiteral("Arial"));
    small.setPointSizeF(8.25);
    Label4->setFont(small);
    place(Label4, 1560, 8160 - t, 5295, 255);
    Label4->setBuddy(cmdBrowseMap);

    // Report.
    frmWorking = new QGroupBox(pageReport);
    frmWorking->setObjectName(QStringLiteral("frmWorking"));
    place(frmWorking, 120, 360 - t, 2655, 615);
    for (int i = 0; i < 2; ++i) {
        optReport[i] = new QRadioButton(frmWorking);
        optReport[i]->setObjectName(QStringLiteral("optReport_%1").arg(i));
        place(optReport[i], i == 0 ? 120 : 1320, 240, 1150, 300);
        connect(optReport[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !m_loading) optReport_Click(i);
        });
    }
    frmSort = new QGroupBox(pageReport);
    frmSort->setObjectName(QStringLiteral("frmSort"));
    place(frmSort, 120, 960 - t, 10095, 615);
    // Designed left edges by option index; the indexes are not in left-to-right order, which is
    // why fitCaptions lists them as 1, 0, 5, 2, 3, 4.
    static constexpr int kSortLeft[6] = {2040, 120, 5160, 6720, 8520, 3600};
    for (int i = 0; i < 6; ++i) {
        optSort[i] = new QRadioButton(frmSort);
        optSort[i]->setObjectName(QStringLiteral("optSort_%1").arg(i));
        place(optSort[i], kSortLeft[i], 240, 1500, 300);
        connect(optSort[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !m_loading) optSort_Click(i);
        });
    }
    optSort[0]->setChecked(true);
    msfReport = new QTableWidget(pageReport);
    msfReport->setObjectName(QStringLiteral("msfReport"));
    msfReport->setColumnCount(kReportColumnCount);
    msfReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    msfReport->setSelectionMode(QAbstractItemView::NoSelection);
    msfReport->verticalHeader()->hide();
    // Headers start where their cells' texts start, so a narrow column still
    // shows the beginning of its header (U-Refill and L-Refill stay apart).
    msfReport->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    msfReport->setWordWrap(false);
    place(msfReport, 120, 1620 - t, 10095, 4000);
    // Widths set by code are ignored here, so only a user's drag records the column's twips and
    // marks it user-sized, which fitColumnsToTexts then keeps.
    connect(msfReport->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int size) {
                if (m_settingWidths || column < 0 || column >= kReportColumnCount) return;
                m_colTwips[column] = pxToTwips(size, msfReport);
                m_userWidth[column] = true;
            });

    // Withdrawal.
    chkMarkAllDots = new QCheckBox(pageWithdrawal);
    chkMarkAllDots->setObjectName(QStringLiteral("chkMarkAllDots"));
    // Puts the check box to the right of its caption.
    chkMarkAllDots->setLayoutDirection(Qt::RightToLeft);
    place(chkMarkAllDots, 120, 360 - t, 1695, 255);
    connect(chkMarkAllDots, &QCheckBox::clicked, this, [this] { chkMarkAllDots_Click(); });
    lstProfile = new QListWidget(pageWithdrawal);
    lstProfile->setObjectName(QStringLiteral("lstProfile"));
    place(lstProfile, 120, 660 - t, 8895, 7485);
    connect(lstProfile, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { lstProfile_ItemChanged(item); });

    // Settings.
    Frame2 = new QGroupBox(pageSettings);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    place(Frame2, 120, 420 - t, 4695, 1935);
    for (int i = 0; i < 3; ++i) {
        Label123[i] = new QLabel(Frame2);
        Label123[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        place(Label123[i], 240, 360 + 360 * i, 735, 255);
        lblColour[i] = new QLabel(Frame2);
        lblColour[i]->setObjectName(QStringLiteral("lblColour_%1").arg(i));
        lblColour[i]->setFocusPolicy(Qt::StrongFocus);
        lblColour[i]->setCursor(Qt::PointingHandCursor);
        // The swatches take clicks and keys through eventFilter; StrongFocus lets the keyboard
        // reach them.
        lblColour[i]->installEventFilter(this);
        place(lblColour[i], 1680, 360 + 360 * i, 855, 255);
        Label123[i]->setBuddy(lblColour[i]);
    }

    buildMapIcons();
    SSTab1->setCurrentIndex(kTabReport);
}

// Column widths are refitted only once FillReportGrid has read the stored widths. fitCaptions
// comes last because the new captions can change the controls' sizes.
void frmReport::ApplyReportCaptions() {
    setWindowTitle(LoadText(63));
    chkMarkAllDots->setText(LoadText(191));
    cmdBrowseMap->setText(LoadText(192));
    Frame2->setTitle(LoadText(193));
    frmSort->setTitle(LoadText(200));
    frmWorking->setTitle(LoadText(197));
    for (int i = 0; i < 3; ++i) {
        Label123[i]->setText(LoadText(194 + i));
        lblColour[i]->setAccessibleName(LoadText(194 + i));
    }
    Label4->setText(LoadText(208));
    optReport[0]->setText(LoadText(199));
    optReport[1]->setText(LoadText(198));
    static constexpr int kSortIds[6] = {206, 205, 204, 203, 202, 201};
    for (int i = 0; i < 6; ++i) optSort[i]->setText(LoadText(kSortIds[i]));
    static constexpr int kTabIds[4] = {189, 63, 190, 182};
    for (int i = 0; i < 4; ++i) SSTab1->setTabText(i, LoadText(kTabIds[i]));
    msfReport->setHorizontalHeaderLabels(ReportHeaderTexts());
    if (m_storedWidthsRead) fitColumnsToTexts();
    fitCaptions();
}

// Resetting every control to its designed place first lets a shorter caption after a language
// change shrink the layout back before fitOptionRow grows it again. The sort frame is moved below
// the working frame when that one grew taller.
void frmReport::fitCaptions() {
    // Back to the places the layout gives, then room for the captions.
    static constexpr int kSortLeft[6] = {2040, 120, 5160, 6720, 8520, 3600};
    place(frmWorking, 120, 360 - kTabStripTwips, 2655, 615);
    place(frmSort, 120, 960 - kTabStripTwips, 10095, 615);
    for (int i = 0; i < 2; ++i) place(optReport[i], i == 0 ? 120 : 1320, 240, 1150, 300);
    for (int i = 0; i < 6; ++i) place(optSort[i], kSortLeft[i], 240, 1500, 300);
    fitOptionRow(frmWorking, {optReport[0], optReport[1]});
    fitOptionRow(frmSort, {optSort[1], optSort[0], optSort[5], optSort[2], optSort[3], optSort[4]});
    if (frmSort->y() < frmWorking->y() + frmWorking->height() + 4)
        frmSort->move(frmSort->x(), frmWorking->y() + frmWorking->height() + 4);
    for (QWidget* c : {static_cast<QWidget*>(chkMarkAllDots), static_cast<QWidget*>(cmdBrowseMap),
                       static_cast<QWidget*>(Label4)})
        fitWidth(c);
    int labelsRight = 0;
    for (int i = 0; i < 3; ++i) {
        fitWidth(Label123[i]);
        labelsRight = std::max(labelsRight, Label123[i]->x() + Label123[i]->width());
    }
    // Each swatch starts at its designed place and moves to 6 px right of the widest label when a
    // label reaches past it.
    for (int i = 0; i < 3; ++i) {
        place(lblColour[i], 1680, 360 + 360 * i, 855, 255);
        if (lblColour[i]->x() < labelsRight + 6)
            lblColour[i]->move(labelsRight + 6, lblColour[i]->y());
    }
    fitOptionRow(Frame2, {lblColour[0]});
    // Every page keeps its widest row whole: the window is at least as wide
    // as the sort options need, with the designed margin on both sides.
    int widest = 0;
    for (QWidget* c : {static_cast<QWidget*>(frmSort), static_cast<QWidget*>(frmWorking),
                       static_cast<QWidget*>(Frame2), static_cast<QWidget*>(chkMarkAllDots),
                       static_cast<QWidget*>(Label4)})
        widest = std::max(widest, c->x() + c->width());
    // The minimum width is the larger of 10500 twips and the widest control's right edge plus 240
    // twips. Form_Resize follows because the grid's top depends on the sort frame.
    setMinimumWidth(std::max(Twips(10500, this), widest + twipsToPx(240, this)));
    Form_Resize();
}

void frmReport::ml_RuntimeSupport_LanguageChanged(int languageId, const QString&) {
    SetCurrentLanguage(languageId);
    ApplyReportCaptions();
}

void frmReport::Form_Load() {
    // UniqueConnection keeps a repeated Form_Load from connecting the language signal twice.
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            &frmReport::ml_RuntimeSupport_LanguageChanged, Qt::UniqueConnection);
    m_loading = true;
    // Every page of the tab control stays usable down to this size.
    setMinimumSize(Twips(10500, this), Twips(8900, this, true));
    ApplyReportCaptions();

    const QString backdrop = ProgramFolder() + QStringLiteral("/Images/ReportBackdrop.jpg");
    if (QFile::exists(backdrop)) imgFarm->setPixmap(QPixmap(backdrop));

    // Colours are loaded before the rows so that the first FillReportGrid, through
    // optReport_Click, already uses the stored ones.
    LoadReportColours();

    // A database error leaves the window open with no rows and shows the message.
    try {
        ReportRows_ = ComputeReportRows();
    } catch (const DbError& e) {
        ReportRows_.clear();
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(), e.message());
    }

    lstProfile->clear();
    m_ticked.clear();
    for (const ReportRow& r : ReportRows_) {
        auto* item =
            new ProfileItem(r.BlockDesc + QStringLiteral(" - ") + QString::number(r.ProfileID));
        // The profile ID in Qt::UserRole is what the tick restore and SaveIconPositions read back.
        item->setData(Qt::UserRole, r.ProfileID);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        lstProfile->addItem(item);
    }
    lstProfile->sortItems();

    // The sort mode always starts at 0; only the report mode is restored, clamped to 0..1.
    SortMode = 0;
    ReportMode = clampedSetting(kReportOnWhat, 0, 1, 0);
    SortReportRows(ReportRows_, SortMode);
    optSort[OptionForSortMode(SortMode)]->setChecked(true);
    optReport[ReportMode]->setChecked(true);
    // Called directly because m_loading keeps the toggled handler from running, and the button may
    // already have been checked.
    optReport_Click(ReportMode);

    chkMarkAllDots->setChecked(
        SettingToInt(GetSetting(SettingsRoot::AppTitle, kSettings, kMarkAllDots)) != 0);

    // A profile is ticked when the Settings table holds its RepImageKey row; a database error
    // leaves the rest unticked.
    try {
        SqliteDb& db = DbConnection();
        for (int i = 0; i < lstProfile->count(); ++i) {
            QListWidgetItem* item = lstProfile->item(i);
            const qint64 id = item->data(Qt::UserRole).toLongLong();
            const QVariant n =
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM Settings WHERE Setting = ?1"),
                          {RepImageKey(id)});
            if (n.toLongLong() > 0) item->setCheckState(Qt::Checked);
        }
    } catch (const DbError&) {
    }
    m_loading = false;

    // The tab is restored before currentChanged is connected, so the restore does not fire it. A
    // tab other than the report tab gets SSTab1_Click by hand to show its message or swatches.
    const int tab = clampedSetting(kLastReportTab, 0, 3, 0);
    SSTab1->setCurrentIndex(tab);
    if (tab != kTabReport) SSTab1_Click(tab);
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int index) { SSTab1_Click(index); });
}

// When the transaction cannot start, the three saves still run, each on its own; a failed commit
// is reported to the user.
void frmReport::Form_Unload() {
    // The stored rows are written together: one transaction for the close.
    std::unique_ptr<Transaction> t;
    try {
        t = std::make_unique<Transaction>(DbConnection());
    } catch (const DbError&) {
    }
    SaveIconPositions();
    SaveReportLayout();
    SaveReportColours();
    if (t) {
        try {
            t->commit();
        } catch (const DbError& e) {
            ShowUserMessage(MessageIcon::Critical, ProgramTitle(), e.message());
        }
    }
}

void frmReport::showEvent(QShowEvent* event) {
    ChildWindow::showEvent(event);
    // m_placed keeps the placement beside the blocks window to the first show only.
    if (!m_placed) {
        m_placed = true;
        placeInMainWindow();
    }
}

void frmReport::placeInMainWindow() {
    QMdiArea* area = FormRegistryArea();
    QMdiSubWindow* sub = SubWindowOf(this);
    if (!area || !sub) return;
    if (QWidget* main = area->window()) setWindowIcon(main->windowIcon());
    PlaceBesideBlocksWindow(this);
}

void frmReport::resizeEvent(QResizeEvent* event) {
    ChildWindow::resizeEvent(event);
    Form_Resize();
}

// Nothing is laid out while minimized, and the grid is only sized while the report tab is current.
void frmReport::Form_Resize() {
    const QMdiSubWindow* sub = SubWindowOf(this);
    if (isMinimized() || (sub && sub->isMinimized())) return;
    SSTab1->setGeometry(0, 0, width(), height());
    if (SSTab1->currentIndex() != kTabReport) return;
    const int t = kTabStripTwips;
    const int innerW = pxToTwips(width(), this), innerH = pxToTwips(height(), this, true);
    // The grid stands below the option frames, also when their captions made
    // them taller, and is shorter by as much.
    const int designedTop = twipsToPx(1620 - t, this, true);
    // The grid stays at least 6 px below the sort frame; when the frame pushes it down, its height
    // shrinks by the same amount.
    const int top = std::max(designedTop, frmSort->y() + frmSort->height() + 6);
    const QRect g = msfReport->geometry();
    int w = g.width(), h = g.height();
    // Only when the window is larger than 240 by 1740 twips does the grid get the tab width less
    // 240 twips (120 each side) and the height less 1740 twips; otherwise it keeps its size. A
    // 9000-twip-tall window gives 7260 twips before any push.
    if (innerW > 240 && innerH > 1740) {
        w = twipsToPx(pxToTwips(SSTab1->width(), this) - 240, this);
        h = std::max(0, twipsToPx(innerH - 1740, this, true) - (top - designedTop));
    }
    msfReport->setGeometry(twipsToPx(120, this), top, w, h);
}

void frmReport::SSTab1_Click(int index) {
    Form_Resize();
    // The tab index is stored on every switch, and Form_Load reads it back.
    SaveSetting(SettingsRoot::AppTitle, kSettings, kLastReportTab, QString::number(index));
    if (index == kTabWithdrawal) {
        ShowUserMessage(MessageIcon::Information, ApplicationTitle(),
                        QStringLiteral("Adjusting these checkmarks will reset the position of the "
                                       "dots on the map to zero"));
    } else if (index == kTabSettings) {
        for (int i = 0; i + 1 < CategoryColours.size() && i < 3; ++i)
            setSwatch(lblColour[i], CategoryColour(CategoryColours, i));
    }
}

void frmReport::applyColumnWidths(const std::array<int, kReportColumnCount>& twips) {
    // Setting the flag keeps the sectionResized handler from marking these widths as the user's.
    m_settingWidths = true;
    m_colTwips = twips;
    for (int c = 0; c < kReportColumnCount; ++c)
        msfReport->setColumnWidth(c, twipsToPx(twips[c], msfReport));
    m_settingWidths = false;
}

void frmReport::fitColumnsToTexts() {
    // A column narrower than its heading in the current language or than
    // the widest of its cells is shown wide enough for it, unless the user
    // has set its width; the stored widths stay as they were.
    std::array<int, kReportColumnCount> userSized{};
    for (int c = 0; c < kReportColumnCount; ++c)
        userSized[c] = m_userWidth[c] ? msfReport->columnWidth(c) : -1;
    const bool setting = std::exchange(m_settingWidths, true);
    WidenColumnsToHeaders(msfReport);
    // sizeHintForColumn is called through the base class, where it is public.
    const QAbstractItemView* view = msfReport;  // the cells' widths, as the view measures them
    for (int c = 0; c < kReportColumnCount; ++c) {
        if (userSized[c] >= 0)
            msfReport->setColumnWidth(c, userSized[c]);
        else if (msfReport->rowCount() > 0)
            msfReport->setColumnWidth(
                c, std::max(msfReport->columnWidth(c), view->sizeHintForColumn(c)));
    }
    m_settingWidths = setting;
}

// An out-of-range column is ignored, and the column is not marked as user-sized.
void frmReport::setColumnWidthTwips(int column, int twips) {
    if (column < 0 || column >= kReportColumnCount) return;
    m_settingWidths = true;
    m_colTwips[column] = twips;
    msfReport->setColumnWidth(column, twipsToPx(twips, msfReport));
    m_settingWidths = false;
}

void frmReport::FillReportGrid() {
    msfReport->clearContents();
    // The stored widths apply at the first fill; later fills keep the widths
    // the user has set since, which the close stores.
    if (!m_storedWidthsRead) {
        m_storedWidthsRead = true;
        QString stored;
        try {
            stored = ReadSettingsRow(DbConnection(), kColWidthsRow, QString());
        } catch (const DbError&) {
        }
        m_colTwips = ReportColumnWidths(stored);
    }
    applyColumnWidths(m_colTwips);
    // Dropping to zero rows before relabelling and resizing leaves no cells from the previous
    // fill.
    msfReport->setRowCount(0);
    msfReport->setHorizontalHeaderLabels(ReportHeaderTexts());
    msfReport->setRowCount(int(ReportRows_.size()));
    for (int i = 0; i < int(ReportRows_.size()); ++i) {
        const ReportRow& r = ReportRows_[i];
        const QColor colour = CategoryColour(CategoryColours, int(CategoryOf(r, ReportMode)));
        for (int c = 0; c < kReportColumnCount; ++c) {
            auto* cell = new QTableWidgetItem(ReportCellText(r, c));
            cell->setBackground(colour);
            // Text is white on a background with lightness below 110 out of 255, else black, so a
            // dark blue with lightness 60 gets white text.
            cell->setForeground(colour.lightness() < 110 ? Qt::white : Qt::black);
            msfReport->setItem(i, c, cell);
        }
    }
    fitColumnsToTexts();
}

void frmReport::optReport_Click(int index) {
    // Any index other than kReportOnRoot reports on Sum.
    ReportMode = index == kReportOnRoot ? kReportOnRoot : kReportOnSum;
    FillReportGrid();
    RepictureIcons();
}

void frmReport::optSort_Click(int index) {
    SortMode = SortModeForOption(index);
    SortReportRows(ReportRows_, SortMode);
    FillReportGrid();
}

// The current swatch colour is the dialog's starting colour, or the category colour when none is
// set yet. A cancelled choice, which is invalid, changes nothing. CategoryColours is padded with
// empty entries up to the index, and the grid is refilled to recolour it; the new colour is stored
// on close.
void frmReport::lblColour_Click(int index) {
    if (index < 0 || index > 2) return;
    QColor initial = lblColour[index]->property("swatchColour").value<QColor>();
    if (!initial.isValid()) initial = CategoryColour(CategoryColours, index);
    const QColor chosen =
        g_colourChooser ? g_colourChooser(initial, this) : QColorDialog::getColor(initial, this);
    if (!chosen.isValid()) return;
    setSwatch(lblColour[index], chosen);
    while (CategoryColours.size() <= index) CategoryColours << QString();
    CategoryColours[index] = ColourNumberText(chosen);
    FillReportGrid();
}

// A mouse release, or Space, Return or Enter on a swatch, opens its colour choice and is consumed;
// every other event passes on.
bool frmReport::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 3; ++i) {
        if (watched != lblColour[i]) continue;
        if (event->type() == QEvent::MouseButtonRelease) {
            lblColour_Click(i);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                lblColour_Click(i);
                return true;
            }
        }
    }
    return ChildWindow::eventFilter(watched, event);
}

// The defaults stay when the Settings row is missing or the database fails.
void frmReport::LoadReportColours() {
    CategoryColours = DefaultCategoryColours();
    try {
        SqliteDb& db = DbConnection();
        const QVariant n = db.scalar(
            QStringLiteral("SELECT COUNT(*) FROM Settings WHERE Setting = ?1"), {kColoursRow});
        if (n.toLongLong() > 0)
            CategoryColours = ParseCategoryColours(ReadSettingsRow(db, kColoursRow));
    } catch (const DbError&) {
    }
}

// Every unticked profile's row is deleted first. Then each icon, from 1 to LoadedIconCount, has
// its row deleted and rewritten only when it is shown, so a hidden icon leaves no place behind.
void frmReport::SaveIconPositions() {
    // Every unticked profile loses its place, also when its icon went to
    // another profile; each shown icon stores where it stands.
    try {
        SqliteDb& db = DbConnection();
        const auto forget = [&db](qint64 id) {
            db.exec(QStringLiteral("DELETE FROM Settings WHERE Setting = ?1"), {RepImageKey(id)});
        };
        for (int i = 0; i < lstProfile->count(); ++i) {
            const QListWidgetItem* item = lstProfile->item(i);
            if (item->checkState() != Qt::Checked) forget(item->data(Qt::UserRole).toLongLong());
        }
        for (int i = 1; i <= LoadedIconCount; ++i) {
            const ProfileIcon* icon = ImgIcon[i];
            const qint64 id = icon->tag().toLongLong();
            forget(id);
            if (!icon->isHidden())
                ReplaceSettingsRow(db, RepImageKey(id),
                                   IconPlaceText({icon->leftTwips(), icon->topTwips()}));
        }
    } catch (const DbError& e) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(), e.message());
    }
}

// The report mode goes to the settings store, the column widths to a database row.
void frmReport::SaveReportLayout() {
    SaveSetting(SettingsRoot::AppTitle, kSettings, kReportOnWhat, QString::number(ReportMode));
    try {
        ReplaceSettingsRow(DbConnection(), kColWidthsRow, JoinColumnWidths(m_colTwips));
    } catch (const DbError& e) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(), e.message());
    }
}

void frmReport::SaveReportColours() {
    try {
        ReplaceSettingsRow(DbConnection(), kColoursRow, JoinCategoryColours(CategoryColours));
    } catch (const DbError& e) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(), e.message());
    }
}

// Checking the descending-order option fires optSort_Click, which resorts and refills the grid, so
// the rows handed on are already in the order PrintReportDocument expects. Option 5 is used for
// Root and option 0 for Sum. With no rows, the sort is left alone.
bool frmReport::PrintReport(QPagedPaintDevice* printer) {
    if (!ReportRows_.empty()) {
        // Printed in descending order of the mode's percentage; the Report
        // tab shows that order afterwards.
        QRadioButton* order = optSort[ReportMode == kReportOnRoot ? 5 : 0];
        if (!order->isChecked()) order->setChecked(true);
    }
    const std::unique_ptr<PrintSurface> surface = MakePainterPrintSurface(printer);
    PrintJob job;
    return PrintReportDocument(job, *surface, ReportRows_, ReportMode);
}

// No graph opens when the lookup fails or the profile has no block. The client area is the MDI
// viewport, or this window outside one; 2500 by 1000 twips or less only shows the message.
// Otherwise the hook gets the block ID.
void frmReport::OpenGraphOfProfile(qint64 profileId) {
    QVariant block;
    try {
        block = DbConnection().scalar(
            QStringLiteral("SELECT Block_ID FROM Block_Profile WHERE Profile_ID = ?1"),
            {profileId});
    } catch (const DbError&) {
        return;
    }
    if (!block.isValid() || block.isNull()) return;
    const QWidget* client = FormRegistryArea() ? FormRegistryArea()->viewport() : window();
    if (pxToTwips(client->width(), client) <= 2500 ||
        pxToTwips(client->height(), client, true) <= 1000) {
        ShowUserMessage(MessageIcon::None, ProgramTitle(),
                        QStringLiteral("Area to small for displaying graphs"));
        return;
    }
    if (g_graphOpener) g_graphOpener(block.toLongLong());
}

}  // namespace tilm
