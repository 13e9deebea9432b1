/*
 * Builds and drives the graph window of one block. The window has five tabs in page order Single,
 * Sum, Depth, Root SUM, Temp, each a settings frame beside a chart. The constructor creates every
 * widget, records the four time tabs' controls in m_tabs and wires the handlers. Form_Load sets
 * the captions and size. SetupForm, called by OpenGraph after the window opens, fills the controls
 * from the block's profiles and stored view rows, then shows the last tab. Charts load on a tab's
 * first visit through the Loaded flags in m_state, while SuppressEvents silences handlers during
 * filling; Form_Unload writes the refill values and view rows back.
 */
#include "frmgraphs.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPixmap>

#include "clock.h"
#include "dbsettings.h"
#include "formregistry.h"
#include "frmgraphsparts.h"
#include "graphstyle.h"
#include "graphviewsettings.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "sensortables.h"
#include "twips.h"
#include "usersettings.h"

namespace tilm {

namespace {

// Fixed width, in pixels, of each tab's settings frame.
constexpr int kSettingsWidth = 210;
constexpr int kMinimumWidth = 820, kMinimumHeight = 560;

// Builds an indexed object name; Indexed("txtAx", 3) gives "txtAx_3".
QString Indexed(const QString& name, int i) {
    return name + QLatin1Char('_') + QString::number(i);
}

// Sets the object name and returns the same widget, so creating and naming fit in one expression.
// ApplyCaptions later finds the reload buttons by these names.
template <class W>
W* Named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// Sets both the Window and Button roles so radio buttons and check boxes show the colour.
// autoFillBackground is needed for the background to be painted at all.
void SetBackColour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Button, c);
    w->setAutoFillBackground(true);
    w->setPalette(p);
    // Text stays readable on dark and light colours.
    p.setColor(QPalette::WindowText, c.lightness() < 128 ? Qt::white : Qt::black);
    w->setPalette(p);
}

}  // namespace

frmGraphs::frmGraphs(QWidget* parent) : ChildWindow(parent) {
    // A language change rewrites every caption and the chart texts without rebuilding any widget.
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) {
                ApplyCaptions();
                renewChartTexts();
            });
    setObjectName(QStringLiteral("frmGraphs"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    GraphTab = Named(new QTabWidget(this), QStringLiteral("GraphTab"));
    outer->addWidget(GraphTab);

    // Adds one page to GraphTab: a fixed-width settings frame to the left of a stretching chart.
    // It stores both widgets through the reference arguments and returns the frame's layout for
    // the caller to fill. Pages are added in call order, which fixes the page indices 0 to 4.
    auto makeTab = [this](QcpChart*& chart, const QString& chartName, QGroupBox*& frame,
                          const QString& frameName) {
        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        frame = Named(new QGroupBox(page), frameName);
        frame->setFixedWidth(kSettingsWidth);
        chart = Named(new QcpChart(page), chartName);
        row->addWidget(frame);
        row->addWidget(chart, 1);
        GraphTab->addTab(page, QString());
        auto* layout = new QVBoxLayout(frame);
        layout->setSpacing(4);
        return layout;
    };

    // Single.
    {
        QVBoxLayout* l = makeTab(SLGraph, QStringLiteral("SLGraph"), frameSettingsSL,
                                 QStringLiteral("frameSettingsSL"));
        // Three profile buttons are made; SetupForm hides them all and then shows one per profile
        // of the block.
        for (int i = 0; i < 3; ++i) {
            optProfileSL[i] = Named(new QRadioButton(QStringLiteral("Profile %1").arg(i + 1)),
                                    Indexed(QStringLiteral("optProfileSL"), i));
            l->addWidget(optProfileSL[i]);
        }
        lstDataLines = Named(new QListWidget, QStringLiteral("lstDataLines"));
        lstDataLines->setMinimumHeight(150);
        l->addWidget(lstDataLines, 1);
        // Single's default Max-Y is 100; Sum and Root use 300, and Temp uses 60. Both boxes start
        // disabled.
        TimeTabBoxes t =
            buildTimeTab(frameSettingsSL, l, QStringLiteral("SLG"), QStringLiteral("100"),
                         QStringLiteral("txtMaxMinSLG"), QStringLiteral("frameDaysBack"),
                         QStringLiteral("optDaysBackSL"), QStringLiteral("dtpToSL"));
        chkMarkerSLG = t.marker;
        chkLegendSLG = t.legend;
        chkAutoSLG = t.autoScale;
        txtMaxMinSLG = t.maxMin;
        dtpToSL = t.dtp;
        // buildTimeTab leaves these buttons unnamed, so they are named here. ApplyCaptions looks
        // up the reload buttons by these names.
        cmdReloadSL = Named(t.reload, QStringLiteral("cmdReloadSL"));
        cmdLeftSL = Named(t.left, QStringLiteral("cmdLeftSL"));
        cmdRightSL = Named(t.right, QStringLiteral("cmdRightSL"));
        frameDaysBack = t.days;
        optDaysBackSL = t.daysOpt;
    }
    // Sum.
    {
        QVBoxLayout* l = makeTab(SumGraph, QStringLiteral("SumGraph"), frameSettingsSum,
                                 QStringLiteral("frameSettingsSum"));
        // false gives the Sum tab's arrays and plain names.
        buildSumPanels(l, false);
        TimeTabBoxes t =
            buildTimeTab(frameSettingsSum, l, QStringLiteral("Sum"), QStringLiteral("300"),
                         QStringLiteral("txtMaxMinSumG"), QStringLiteral("frameDaysBackSum"),
                         QStringLiteral("optDaysBackSum"), QStringLiteral("dtpToSum"));
        chkMarkerSum = t.marker;
        chkLegendSum = t.legend;
        chkAutoSum = t.autoScale;
        txtMaxMinSumG = t.maxMin;
        dtpToSum = t.dtp;
        cmdReloadSum = Named(t.reload, QStringLiteral("cmdReloadSum"));
        cmdLeftSum = Named(t.left, QStringLiteral("cmdLeftSum"));
        cmdRightSum = Named(t.right, QStringLiteral("cmdRightSum"));
        frameDaysBackSum = t.days;
        optDaysBackSum = t.daysOpt;
    }
    // Depth.
    {
        QVBoxLayout* l = makeTab(VGraph, QStringLiteral("VGraph"), frameSettingsV,
                                 QStringLiteral("frameSettingsV"));
        for (int i = 0; i < 3; ++i) {
            optProfileV[i] = Named(new QRadioButton(QStringLiteral("Profile %1").arg(i + 1)),
                                   Indexed(QStringLiteral("optProfileV"), i));
            l->addWidget(optProfileV[i]);
        }
        buildDepthTab(l);
    }
    // Root SUM.
    {
        QVBoxLayout* l = makeTab(RootGraph, QStringLiteral("RootGraph"), frameSettingsRoot,
                                 QStringLiteral("frameSettingsRoot"));
        // Root SUM uses the same panel layout as Sum; true selects the Root arrays and adds "Root"
        // to the object names.
        buildSumPanels(l, true);
        TimeTabBoxes t =
            buildTimeTab(frameSettingsRoot, l, QStringLiteral("Root"), QStringLiteral("300"),
                         QStringLiteral("txtMaxMinRoot"), QStringLiteral("frameDaysBackRoot"),
                         QStringLiteral("optDaysBackRoot"), QStringLiteral("dtpToRoot"));
        chkMarkerRoot = t.marker;
        chkLegendRoot = t.legend;
        chkAutoRoot = t.autoScale;
        txtMaxMinRoot = t.maxMin;
        dtpToRoot = t.dtp;
        cmdReloadRoot = Named(t.reload, QStringLiteral("cmdReloadRoot"));
        cmdLeftRoot = Named(t.left, QStringLiteral("cmdLeftRoot"));
        cmdRightRoot = Named(t.right, QStringLiteral("cmdRightRoot"));
        frameDaysBackRoot = t.days;
        optDaysBackRoot = t.daysOpt;
    }
    // Temp.
    {
        QVBoxLayout* l = makeTab(TempGraph, QStringLiteral("TempGraph"), frameSettingsTemp,
                                 QStringLiteral("frameSettingsTemp"));
        for (int i = 0; i < 3; ++i) {
            optProfileTemp[i] = Named(new QRadioButton(QStringLiteral("Profile %1").arg(i + 1)),
                                      Indexed(QStringLiteral("optProfileTemp"), i));
            l->addWidget(optProfileTemp[i]);
        }
        lstDataLinesTemp = Named(new QListWidget, QStringLiteral("lstDataLinesTemp"));
        lstDataLinesTemp->setMinimumHeight(150);
        l->addWidget(lstDataLinesTemp, 1);
        TimeTabBoxes t =
            buildTimeTab(frameSettingsTemp, l, QStringLiteral("Temp"), QStringLiteral("60"),
                         QStringLiteral("txtMaxMinTemp"), QStringLiteral("frameDaysBackTemp"),
                         QStringLiteral("optDaysBackTemp"), QStringLiteral("dtpToTemp"));
        chkMarkerTemp = t.marker;
        chkLegendTemp = t.legend;
        chkAutoTemp = t.autoScale;
        txtMaxMinTemp = t.maxMin;
        dtpToTemp = t.dtp;
        cmdReloadTemp = Named(t.reload, QStringLiteral("cmdReloadTemp"));
        cmdLeftTemp = Named(t.left, QStringLiteral("cmdLeftTemp"));
        cmdRightTemp = Named(t.right, QStringLiteral("cmdRightTemp"));
        frameDaysBackTemp = t.days;
        optDaysBackTemp = t.daysOpt;
    }
    // Pairs each TimeTab with its page index (Temp is page 4, Root page 3) so handlers reach a
    // tab's controls by kind. Sum and Root have no data-line list, hence nullptr.
    const std::array<std::pair<TimeTab, TimeTabControls>, 4> tabs{
        std::pair{TimeTab::Single, TimeTabControls{0, SLGraph, dtpToSL, chkAutoSLG, txtMaxMinSLG,
                                                   optDaysBackSL, lstDataLines}},
        std::pair{TimeTab::Sum, TimeTabControls{1, SumGraph, dtpToSum, chkAutoSum, txtMaxMinSumG,
                                                optDaysBackSum, nullptr}},
        std::pair{TimeTab::Temp, TimeTabControls{4, TempGraph, dtpToTemp, chkAutoTemp,
                                                 txtMaxMinTemp, optDaysBackTemp, lstDataLinesTemp}},
        std::pair{TimeTab::Root, TimeTabControls{3, RootGraph, dtpToRoot, chkAutoRoot,
                                                 txtMaxMinRoot, optDaysBackRoot, nullptr}}};
    // m_tabs is indexed by the TimeTab value 0..3, not by page index.
    for (const auto& [kind, controls] : tabs) m_tabs[size_t(kind)] = controls;
    // Wiring comes last because every control it connects must already exist.
    wireHandlers();
}

// Adds a time tab's shared controls below what l already holds. These are the ticked Marker,
// Legend and Auto Scale boxes, then the disabled Max-Y and Min-Y boxes, with Min-Y at "0". Below
// them come a date box between the < and > buttons, the reload button, and the four days-back
// options. suffix and the name arguments give the new widgets their object names.
frmGraphs::TimeTabBoxes frmGraphs::buildTimeTab(QWidget* frame, QVBoxLayout* l,
                                                const QString& suffix, const QString& maxText,
                                                const QString& maxName, const QString& daysName,
                                                const QString& daysOptName,
                                                const QString& dtpName) {
    TimeTabBoxes t{};
    // Every caller passes a settings frame that makeTab created as a QGroupBox, so this cast
    // matches.
    t.frame = static_cast<QGroupBox*>(frame);
    t.marker = Named(new QCheckBox, QStringLiteral("chkMarker") + suffix);
    t.legend = Named(new QCheckBox, QStringLiteral("chkLegend") + suffix);
    t.autoScale = Named(new QCheckBox, QStringLiteral("chkAuto") + suffix);
    for (QCheckBox* c : {t.marker, t.legend, t.autoScale}) {
        c->setChecked(true);
        l->addWidget(c);
    }
    auto* form = new QFormLayout;
    for (int i = 0; i < 2; ++i) {
        t.maxMin[i] =
            Named(new QLineEdit(i == 0 ? maxText : QStringLiteral("0")), Indexed(maxName, i));
        t.maxMin[i]->setEnabled(false);
        auto* label = new QLabel(i == 0 ? QStringLiteral("Max-Y") : QStringLiteral("Min-Y"));
        label->setBuddy(t.maxMin[i]);
        form->addRow(label, t.maxMin[i]);
    }
    l->addLayout(form);
    t.dtp = Named(new QDateEdit, dtpName);
    t.dtp->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    t.dtp->setCalendarPopup(true);
    auto* nav = new QHBoxLayout;
    t.left = new QPushButton(QStringLiteral("<"));
    t.right = new QPushButton(QStringLiteral(">"));
    t.left->setFixedWidth(28);
    t.right->setFixedWidth(28);
    nav->addWidget(t.left);
    nav->addWidget(t.dtp, 1);
    nav->addWidget(t.right);
    l->addLayout(nav);
    t.reload = new QPushButton;
    l->addWidget(t.reload);
    t.days = Named(new QGroupBox, daysName);
    auto* grid = new QGridLayout(t.days);
    // The fourth option gets no text here; ApplyCaptions sets it from string 185.
    const QString texts[4] = {QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("30"),
                              QString()};
    for (int i = 0; i < 4; ++i) {
        t.daysOpt[i] = Named(new QRadioButton(texts[i]), Indexed(daysOptName, i));
        // Two-by-two grid: options 0 and 1 on row 0, options 2 and 3 on row 1.
        grid->addWidget(t.daysOpt[i], i / 2, i % 2);
    }
    l->addWidget(t.days);
    return t;
}

// Builds the Sum or Root profile chooser: three profile buttons and AVE. It then adds one panel
// per profile, holding a bold check box, URAW and LRAW boxes with spinners, and a cultivar box.
// Last come the AVE panel and two more check boxes. The references below point at the Root or Sum
// arrays, so the same code fills either tab.
void frmGraphs::buildSumPanels(QVBoxLayout* l, bool root) {
    const QString s = root ? QStringLiteral("Root") : QString();
    auto& sel = root ? optProfileSelRoot : optProfileSel;
    auto& boxes = root ? chkProfileRoot : chkProfileSum;
    auto& ax = root ? txtAxRoot : txtAx;
    auto& cult = root ? chkCultivarRoot : chkCultivar;
    auto* top =
        Named(new QGroupBox, root ? QStringLiteral("RFrame4") : QStringLiteral("frameProfileSel"));
    auto* topGrid = new QGridLayout(top);
    for (int i = 0; i < 4; ++i) {
        sel[i] = Named(new QRadioButton(i < 3 ? QStringLiteral("Profile %1").arg(i + 1)
                                              : QStringLiteral("AVE")),
                       Indexed(QStringLiteral("optProfileSel") + s, i));
        topGrid->addWidget(sel[i], i / 2, i % 2);
    }
    l->addWidget(top);
    for (int i = 0; i < 4; ++i) {
        auto* panel = Named(new QWidget, Indexed(QStringLiteral("frmProf") + s, i));
        auto* pl = new QGridLayout(panel);
        pl->setContentsMargins(2, 2, 2, 2);
        // Check boxes 0..2 are the profiles. Index 5 is the AVE box on the fourth panel, and 3 and
        // 4 are the extra boxes added after the panels.
        if (i < 3) {
            boxes[i] = Named(
                new QCheckBox,
                Indexed(QStringLiteral("chkProfile") + (root ? s : QStringLiteral("Sum")), i));
            QFont f = boxes[i]->font();
            f.setBold(true);
            boxes[i]->setFont(f);
            boxes[i]->setChecked(true);
            pl->addWidget(boxes[i], 0, 0, 1, 2);
            for (int k = 0; k < 2; ++k) {
                // Boxes and spinners pair by n = 2i + k. Profile 2 (i = 1) has its URAW at index 2
                // and its LRAW at index 3.
                const int n = 2 * i + k;
                ax[n] = Named(new QLineEdit, Indexed(QStringLiteral("txtAx") + s, n));
                ax[n]->setMaxLength(6);
                auto* label =
                    Named(new QLabel(k == 0 ? QStringLiteral("URAW") : QStringLiteral("LRAW")),
                          Indexed(QStringLiteral("lblRAW") + s, n));
                label->setBuddy(ax[n]);
                pl->addWidget(label, 1 + k, 0);
                pl->addWidget(ax[n], 1 + k, 1);
                auto& spin = root ? UpDownRAWRoot : UpDownRAW;
                spin[n] = Named(new QSpinBox, Indexed(QStringLiteral("UpDownRAW") + s, n));
                // The spinner covers the 16-bit signed range and is 22 pixels wide, so only its
                // arrows show beside the text box.
                spin[n]->setRange(-32768, 32767);
                spin[n]->setAccessibleName(k == 0 ? QStringLiteral("URAW")
                                                  : QStringLiteral("LRAW"));
                spin[n]->setFixedWidth(22);
                spin[n]->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
                pl->addWidget(spin[n], 1 + k, 2);
            }
            cult[i] = Named(new QCheckBox, Indexed(QStringLiteral("chkCultivar") + s, i));
            cult[i]->setChecked(true);
            pl->addWidget(cult[i], 3, 0, 1, 2);
        } else {
            boxes[5] = Named(
                new QCheckBox(QStringLiteral("AVE")),
                Indexed(QStringLiteral("chkProfile") + (root ? s : QStringLiteral("Sum")), 5));
            boxes[5]->setChecked(true);
            pl->addWidget(boxes[5], 0, 0);
        }
        // All four panels start hidden; SetupForm only enables the ones that have a profile.
        panel->setVisible(false);
        l->addWidget(panel);
        (root ? frmProfRoot : frmProf)[i] = panel;
    }
    for (int i = 3; i < 5; ++i) {
        boxes[i] =
            Named(new QCheckBox,
                  Indexed(QStringLiteral("chkProfile") + (root ? s : QStringLiteral("Sum")), i));
        boxes[i]->setChecked(true);
        l->addWidget(boxes[i]);
    }
}

// The registry tag, "G" followed by the block id as set by OpenGraph; SetupForm parses the id back
// from it.
QString frmGraphs::windowTag() const {
    return tag();
}

void frmGraphs::Form_Load() {
    ApplyCaptions();
    // Below this the settings frame and the chart no longer fit side by side.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // When FormRegistryArea returns null, the window takes a default size of 1100 by 700.
    if (!FormRegistryArea()) resize(1100, 700);
}

void frmGraphs::showEvent(QShowEvent* event) {
    ChildWindow::showEvent(event);
    // The window is placed only on its first show; later shows leave its position alone.
    if (m_placed) return;
    m_placed = true;
    // Beside the blocks list, filling the rest of the main window.
    PlaceBesideBlocksWindow(this);
}

// Sets every caption from its string number through LoadText. This runs on load and on each
// language change, so every caption is set here rather than where the widget is created.
void frmGraphs::ApplyCaptions() {
    setWindowTitle(LoadText(59));
    for (QCheckBox* c : {chkAutoRoot, chkAutoSLG, chkAutoSum, chkAutoTemp})
        c->setText(LoadText(315));
    for (QCheckBox* c : chkCultivar) c->setText(LoadText(65));
    for (QCheckBox* c : chkCultivarRoot) c->setText(LoadText(65));
    for (QCheckBox* c : {chkLegendRoot, chkLegendSLG, chkLegendSum, chkLegendTemp, chkLegendV})
        c->setText(LoadText(312));
    for (QCheckBox* c : {chkMarkerRoot, chkMarkerSLG, chkMarkerSum, chkMarkerTemp, chkMarkerV})
        c->setText(LoadText(313));
    // Boxes 3 and 4 are the two extra boxes below the panels, named by strings 164 and 163.
    chkProfileRoot[3]->setText(LoadText(164));
    chkProfileSum[3]->setText(LoadText(164));
    chkProfileRoot[4]->setText(LoadText(163));
    chkProfileSum[4]->setText(LoadText(163));
    for (const char* name : {"cmdReloadRoot", "cmdReloadSL", "cmdReloadSum", "cmdReloadTemp"})
        if (auto* b = findChild<QPushButton*>(QLatin1String(name))) b->setText(LoadText(314));
    for (QGroupBox* g : {frameDaysBack, frameDaysBackSum, frameDaysBackRoot, frameDaysBackTemp})
        g->setTitle(LoadText(184));
    frameSettingsRoot->setTitle(LoadText(324));
    frameSettingsSL->setTitle(LoadText(311));
    frameSettingsSum->setTitle(LoadText(320));
    frameSettingsTemp->setTitle(LoadText(318));
    frameSettingsV->setTitle(LoadText(182));
    // String numbers by page index 0..4: Single, Sum, Depth, Root SUM, Temp.
    const int tabs[5] = {308, 309, 139, 310, 113};
    for (int i = 0; i < 5; ++i) GraphTab->setTabText(i, LoadText(tabs[i]));
    for (auto* group : {&optDaysBackSL, &optDaysBackSum, &optDaysBackTemp, &optDaysBackRoot})
        (*group)[3]->setText(LoadText(185));
    frmDate1->setTitle(LoadText(161));
    frmDate2->setTitle(LoadText(160));
    cmdReloadV->setText(LoadText(314));
    // The names screen readers give the controls without a caption of their own.
    for (QPushButton* b : {cmdLeftSL, cmdLeftSum, cmdLeftTemp, cmdLeftRoot})
        b->setAccessibleName(LoadText(2240));
    for (QPushButton* b : {cmdRightSL, cmdRightSum, cmdRightTemp, cmdRightRoot})
        b->setAccessibleName(LoadText(2241));
    dtpDate1->setAccessibleName(LoadText(161));
    dtpDate2->setAccessibleName(LoadText(160));
    // String 2242 holds a %1, which is filled with the time box's number.
    cmbTime1->setAccessibleName(LoadText(2242).arg(1));
    cmbTime2->setAccessibleName(LoadText(2242).arg(2));
}

// Fills the window for the block named by the tag. It reads the block's profiles and their reading
// bounds, sets the date window, colours and captions the profile controls, and loads the refill
// values and stored view rows. It then chooses the first profile on the Temp, Single and Depth
// tabs and finally shows the last tab. It must run after construction, as OpenGraph does.
void frmGraphs::SetupForm() {
    SqliteDb& db = DbConnection();
    // Handlers set off by the control changes below return early while this is set.
    m_state.SuppressEvents = true;
    // A tag of "G12" gives block 12.
    m_state.BlockID = windowTag().mid(1).toLongLong();
    setWindowTitle(LoadText(2201).arg(BlockDescription(db, m_state.BlockID)));
    m_state.ProfileIDs.fill(0);
    const QDate today = Today();
    // Today stands for both block bounds until a profile with readings replaces them.
    m_state.BlockFirstReading = m_state.BlockLastReading = today;
    const std::vector<qint64> ids = BlockProfiles(db, m_state.BlockID);
    bool anyReadings = false;
    if (!ids.empty()) {
        // profcnt is the last index, so two profiles give 1.
        m_state.profcnt = int(ids.size()) - 1;
        for (size_t u = 0; u < ids.size(); ++u) {
            m_state.ProfileIDs[u] = ids[u];
            const ReadingBounds b = ProfileReadingBounds(db, ids[u]);
            if (!b.any) continue;
            // The first profile with readings sets both bounds and later ones only widen them. A
            // profile without readings never pulls them back to today.
            if (!anyReadings) {
                m_state.BlockFirstReading = b.first;
                m_state.BlockLastReading = b.last;
            } else {
                m_state.BlockFirstReading = std::min(m_state.BlockFirstReading, b.first);
                m_state.BlockLastReading = std::max(m_state.BlockLastReading, b.last);
            }
            anyReadings = true;
        }
    }
    // End moments start from now and keep now's time of day, which the date window's moves compare
    // against.
    setAllEndMoments(Now());
    // DaysBack of 0 or less means 7 days. DaysBack 30 gives a window from today minus 29 days to
    // today.
    m_state.ViewDays = DaysBack > 0 ? DaysBack : 7;
    m_state.DateTo = today;
    m_state.DateFrom = today.addDays(1 - m_state.ViewDays);
    // Any value other than 1, 7 or 30 ticks the fourth option.
    const int daysOption = DaysBack == 1 ? 0 : DaysBack == 7 ? 1 : DaysBack == 30 ? 2 : 3;
    for (auto* group : {&optDaysBackSL, &optDaysBackSum, &optDaysBackTemp, &optDaysBackRoot})
        (*group)[daysOption]->setChecked(true);
    m_state.SumLoaded = m_state.SingleLoaded = m_state.DepthLoaded = m_state.RootLoaded =
        m_state.TempLoaded = m_state.DepthVisited = false;
    m_sumData.reset();
    m_singleData.reset();
    m_state.profcnt = ids.empty() ? 0 : m_state.profcnt;

    // Every profile slot is first hidden, disabled and given its profile colour; the loop below
    // re-shows only the slots the block has.
    for (int i = 0; i < 3; ++i) {
        for (QRadioButton* r : {optProfileSL[i], optProfileV[i], optProfileTemp[i],
                                optProfileSel[i], optProfileSelRoot[i]}) {
            r->setVisible(false);
            r->setEnabled(false);
        }
        const QColor c = ColourSetting(QStringLiteral("Profile%1Col").arg(i + 1));
        for (QWidget* w :
             {static_cast<QWidget*>(optProfileSel[i]), static_cast<QWidget*>(chkProfileSum[i]),
              static_cast<QWidget*>(optProfileSelRoot[i]),
              static_cast<QWidget*>(chkProfileRoot[i])})
            SetBackColour(w, c);
        for (QCheckBox* b : {chkProfileSum[i], chkProfileRoot[i]}) {
            b->setEnabled(false);
            b->setText(QString());
        }
        frmProf[i]->setEnabled(false);
        frmProfRoot[i]->setEnabled(false);
    }
    // The AVE colour uses 0xFF00FF as the default number when the setting is missing.
    const QColor ave = ColourFromNumber(SettingToInt(GetSetting(
        SettingsRoot::Product, QStringLiteral("Colours"), QStringLiteral("AVECol"), 0xFF00FF)));
    for (QWidget* w :
         {static_cast<QWidget*>(optProfileSel[3]), static_cast<QWidget*>(chkProfileSum[5]),
          static_cast<QWidget*>(optProfileSelRoot[3]), static_cast<QWidget*>(chkProfileRoot[5])})
        SetBackColour(w, ave);

    // Each present profile's controls are captioned with its id. Form_Unload later reads the id
    // back from chkProfileSum's text.
    for (size_t u = 0; u < ids.size(); ++u) {
        const QString caption = QString::number(ids[u]);
        for (QRadioButton* r : {optProfileSL[u], optProfileV[u], optProfileSel[u],
                                optProfileSelRoot[u], optProfileTemp[u]}) {
            r->setVisible(true);
            r->setEnabled(true);
            r->setText(caption);
        }
        frmProf[u]->setEnabled(true);
        frmProfRoot[u]->setEnabled(true);
        for (QCheckBox* b : {chkProfileSum[u], chkProfileRoot[u]}) {
            b->setEnabled(true);
            b->setText(caption);
        }
        const ProfileDetails d = ReadProfileDetails(db, ids[u]);
        // The refill boxes take the stored values in pairs, 2u for URAW and 2u + 1 for LRAW, with
        // the user's decimal symbol.
        txtAx[2 * u]->setText(ToLocalDecimal(d.uraw));
        txtAx[2 * u + 1]->setText(ToLocalDecimal(d.lraw));
        txtAxRoot[2 * u]->setText(ToLocalDecimal(d.rooturaw));
        txtAxRoot[2 * u + 1]->setText(ToLocalDecimal(d.rootlraw));
    }

    const GraphViewRows rows = ReadGraphViewRows(db, m_state.BlockID);
    const std::array<std::pair<QCheckBox*, std::array<QLineEdit*, 2>>, 4> autos{
        std::pair{chkAutoSLG, txtMaxMinSLG}, std::pair{chkAutoSum, txtMaxMinSumG},
        std::pair{chkAutoTemp, txtMaxMinTemp}, std::pair{chkAutoRoot, txtMaxMinRoot}};
    for (size_t t = 0; t < 4; ++t) {
        if (!rows.autoRows[t]) continue;
        // Every Auto box starts ticked, so only a stored unticked row changes it; the texts are
        // taken whenever a row exists.
        if (!rows.autoRows[t]->autoScale) autos[t].first->setChecked(false);
        autos[t].second[0]->setText(rows.autoRows[t]->maxText);
        autos[t].second[1]->setText(rows.autoRows[t]->minText);
    }
    for (QCheckBox* b : {chkMarkerSLG, chkMarkerSum, chkMarkerTemp, chkMarkerRoot, chkMarkerV}) {
        const QSignalBlocker block(b);
        // An absent row leaves the box ticked. The blocker keeps chkMarker_Click from firing while
        // the box is filled.
        b->setChecked(!rows.markers || *rows.markers);
    }
    for (QCheckBox* b : {chkLegendSLG, chkLegendSum, chkLegendTemp, chkLegendRoot, chkLegendV}) {
        const QSignalBlocker block(b);
        b->setChecked(!rows.legend || *rows.legend);
    }
    updateSpinners(false);
    updateSpinners(true);
    m_rootData.reset();
    m_tempData.reset();
    m_depthData.reset();
    m_state.LastSingleProfile = m_state.LastTempProfile = 0;
    m_slListProfile = m_tempListProfile = 0;

    auto select = [](QRadioButton* r) {
        const QSignalBlocker block(r);
        r->setChecked(true);
    };
    // Temp is chosen before Single. Each radio button is checked with its signals blocked and its
    // handler called directly, so the handler runs once.
    if (!ids.empty()) {
        select(optProfileTemp[0]);
        optProfileTemp_Click(0);
        select(optProfileSL[0]);
        optProfileSL_Click(0);
    }
    // Suppression is lifted for the Depth tab's setup. The empty Depth chart is shown first, so
    // the tab has a chart even for a block without profiles.
    m_state.SuppressEvents = false;
    showEmptyDepthChart();
    if (!ids.empty()) {
        select(optProfileV[0]);
        optProfileV_Click(0);
        openDepthOnNewestReading();
    }
    // Switching to the stored tab happens silently; GraphTab_Click is then called once by hand to
    // save and load it.
    m_state.SuppressEvents = true;
    {
        const QSignalBlocker block(GraphTab);
        GraphTab->setCurrentIndex(LastGraphSetting());
    }
    m_state.SuppressEvents = false;
    GraphTab_Click();
}

// Saves the shown page index as LastGraph, then loads that tab's chart only on its first visit.
// Single, Sum, Root and Temp set their Loaded flag before loading.
void frmGraphs::GraphTab_Click() {
    if (m_state.SuppressEvents) return;
    const int tab = GraphTab->currentIndex();
    SaveLastGraph(tab);
    switch (tab) {
        case 0:
            if (!m_state.SingleLoaded) {
                m_state.SingleLoaded = true;
                cmdReloadSL_Click();
            }
            break;
        case 1:
        // Sum and Root share this path. The first visit silently selects the first profile button,
        // calls its handler, then draws the chart and applies the scale.
        case 3: {
            const bool root = tab == 3;
            bool& flag = root ? m_state.RootLoaded : m_state.SumLoaded;
            if (flag) break;
            flag = true;
            auto& sel = root ? optProfileSelRoot : optProfileSel;
            {
                const QSignalBlocker block(sel[0]);
                sel[0]->setChecked(true);
            }
            if (root)
                optProfileSelRoot_Click(0);
            else
                optProfileSel_Click(0);
            if (root) {
                DrawRootGraph();
                ApplyRootScale();
            } else {
                DrawSumGraph();
                ApplySumScale();
            }
            break;
        }
        case 2:
            if (!m_state.DepthLoaded) {
                // The first visit draws the chart when both times are chosen
                // (the tab opens on the newest reading day) and otherwise
                // stays silent; later visits ask for a missing time.
                if (cmbTime1->currentIndex() >= 0 && cmbTime2->currentIndex() >= 0)
                    m_state.DepthVisited = true;
                cmdReloadV_Click();
                m_state.DepthVisited = true;
            }
            break;
        case 4:
            if (!m_state.TempLoaded) {
                m_state.TempLoaded = true;
                cmdReloadTemp_Click();
            }
            break;
        default:
            break;
    }
}

// Collects profile ids up to profcnt, at most three, stopping at the first empty slot. profcnt 1
// with ids 5 and 8 gives {5, 8}.
std::vector<qint64> frmGraphs::profileIds() const {
    std::vector<qint64> ids;
    for (int t = 0; t <= m_state.profcnt && t < 3 && m_state.ProfileIDs[size_t(t)] != 0; ++t)
        ids.push_back(m_state.ProfileIDs[size_t(t)]);
    return ids;
}

QcpChart* frmGraphs::chartOf(TimeTab tab) const {
    return tabControls(tab).chart;
}

// Maps the page index to its chart. Any index outside 0..3, including -1 when there is no page,
// falls to TempGraph.
QcpChart* frmGraphs::currentChart() const {
    switch (GraphTab->currentIndex()) {
        case 0:
            return SLGraph;
        case 1:
            return SumGraph;
        case 2:
            return VGraph;
        case 3:
            return RootGraph;
        default:
            return TempGraph;
    }
}

void frmGraphs::mnuCopy_Click() {
    currentChart()->copyToClipboard();
}

// Each time tab gets the same connections with its TimeTab captured, so one handler serves all
// four tabs.
void frmGraphs::wireHandlers() {
    connect(GraphTab, &QTabWidget::currentChanged, this, [this] { GraphTab_Click(); });
    wireNavigation();
    wireVisibility();
    wireRefill();
    for (TimeTab tab : {TimeTab::Single, TimeTab::Sum, TimeTab::Temp, TimeTab::Root}) {
        const TimeTabControls& c = tabControls(tab);
        connect(c.autoScale, &QCheckBox::toggled, this, [this, tab] { chkAuto_Click(tab); });
        for (int i = 0; i < 2; ++i)
            connect(c.maxMin[size_t(i)], &QLineEdit::textChanged, this,
                    [this, tab, i] { txtMaxMin_Change(tab, i); });
        connect(c.chart, &QcpChart::pointClicked, this,
                [this, tab](double x, double y) { PointClicked(tab, x, y); });
    }
    // Legend and Marker boxes are numbered in page order: 0 Single, 1 Sum, 2 Depth, 3 Root, 4
    // Temp. This differs from the TimeTab order used above.
    const std::array<QCheckBox*, 5> legends{chkLegendSLG, chkLegendSum, chkLegendV, chkLegendRoot,
                                            chkLegendTemp};
    const std::array<QCheckBox*, 5> markers{chkMarkerSLG, chkMarkerSum, chkMarkerV, chkMarkerRoot,
                                            chkMarkerTemp};
    for (int t = 0; t < 5; ++t) {
        connect(legends[size_t(t)], &QCheckBox::toggled, this, [this, t] { chkLegend_Click(t); });
        connect(markers[size_t(t)], &QCheckBox::toggled, this, [this, t] { chkMarker_Click(t); });
    }
}

void frmGraphs::Form_Unload() {
    // Nothing is saved for a window that never received a block.
    if (m_state.BlockID == 0) return;
    std::vector<ProfileRefill> refills;
    for (int i = 0; i <= m_state.profcnt && i < 3; ++i) {
        // The profile id comes back from the check box caption that SetupForm set. An empty
        // caption parses as 0 and is skipped.
        const qint64 id = chkProfileSum[i]->text().toLongLong();
        if (id == 0) continue;
        refills.push_back(ProfileRefill{id, RefillBoxValue(txtAx[2 * i]->text()),
                                        RefillBoxValue(txtAx[2 * i + 1]->text()),
                                        RefillBoxValue(txtAxRoot[2 * i]->text()),
                                        RefillBoxValue(txtAxRoot[2 * i + 1]->text())});
    }
    GraphViewValues v;
    const std::array<std::pair<QCheckBox*, std::array<QLineEdit*, 2>>, 4> autos{
        std::pair{chkAutoSLG, txtMaxMinSLG}, std::pair{chkAutoSum, txtMaxMinSumG},
        std::pair{chkAutoTemp, txtMaxMinTemp}, std::pair{chkAutoRoot, txtMaxMinRoot}};
    for (size_t t = 0; t < 4; ++t)
        v.autoRows[t] = AutoScaleView{autos[t].first->isChecked(), autos[t].second[0]->text(),
                                      autos[t].second[1]->text()};
    // Only the Single tab's Markers and Legend boxes are stored, because the block has one row of
    // each.
    v.markers = chkMarkerSLG->isChecked();
    v.legend = chkLegendSLG->isChecked();
    // A database error is shown to the user and not rethrown, so the window still closes.
    try {
        SaveGraphWindowState(DbConnection(), m_state.BlockID, refills, v);
    } catch (const DbError& e) {
        ShowUserMessage(MessageIcon::Critical, QString(),
                        LoadText(2243) + QLatin1Char('\n') + e.message());
    }
}

void OpenGraph(qint64 blockId) {
    // The window tag is "G" followed by the block id. SetupForm runs only when OpenChildWindow
    // returns a window.
    ChildWindow* w = OpenChildWindow(QStringLiteral("G%1").arg(blockId), new frmGraphs);
    if (w) w->SetupForm();
}

}  // namespace tilm
