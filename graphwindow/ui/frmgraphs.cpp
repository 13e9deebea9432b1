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
#include "twips.h"
#include "graphstyle.h"
#include "graphviewsettings.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "sensortables.h"
#include "usersettings.h"

namespace tilm {

namespace {

constexpr int kSettingsWidth = 210;
constexpr int kMinimumWidth = 820, kMinimumHeight = 560;
const QString kSLPrefix = QStringLiteral("SLDepth_");

QString Indexed(const QString& name, int i) {
    return name + QLatin1Char('_') + QString::number(i);
}

template <class W>
W* Named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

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

QColor BackColour(const QWidget* w) {
    return w->palette().color(QPalette::Window);
}

QIcon Swatch(const QColor& c) {
    QPixmap pm(14, 14);
    pm.fill(c);
    return QIcon(pm);
}

QDate EndOf(const QDate& a, const QDate& b) {
    return a < b ? a : b;
}

}  // namespace

frmGraphs::frmGraphs(QWidget* parent) : ChildWindow(parent) {
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) { ApplyCaptions(); });
    setObjectName(QStringLiteral("frmGraphs"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    GraphTab = Named(new QTabWidget(this), QStringLiteral("GraphTab"));
    outer->addWidget(GraphTab);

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
        for (int i = 0; i < 3; ++i) {
            optProfileSL[i] = Named(new QRadioButton(QStringLiteral("Profile %1").arg(i + 1)),
                                    Indexed(QStringLiteral("optProfileSL"), i));
            l->addWidget(optProfileSL[i]);
        }
        lstDataLines = Named(new QListWidget, QStringLiteral("lstDataLines"));
        lstDataLines->setMinimumHeight(150);
        l->addWidget(lstDataLines, 1);
        TimeTab t = buildTimeTab(frameSettingsSL, l, QStringLiteral("SLG"), QStringLiteral("100"),
                                 QStringLiteral("txtMaxMinSLG"), QStringLiteral("frameDaysBack"),
                                 QStringLiteral("optDaysBackSL"), QStringLiteral("dtpToSL"));
        chkMarkerSLG = t.marker;
        chkLegendSLG = t.legend;
        chkAutoSLG = t.autoScale;
        txtMaxMinSLG = t.maxMin;
        dtpToSL = t.dtp;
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
        buildSumPanels(l, false);
        TimeTab t =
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
        chkMarkerV = Named(new QCheckBox, QStringLiteral("chkMarkerV"));
        chkLegendV = Named(new QCheckBox, QStringLiteral("chkLegendV"));
        chkMarkerV->setChecked(true);
        chkLegendV->setChecked(true);
        l->addWidget(chkMarkerV);
        l->addWidget(chkLegendV);
        l->addStretch(1);
    }
    // Root SUM.
    {
        QVBoxLayout* l = makeTab(RootGraph, QStringLiteral("RootGraph"), frameSettingsRoot,
                                 QStringLiteral("frameSettingsRoot"));
        buildSumPanels(l, true);
        TimeTab t =
            buildTimeTab(frameSettingsRoot, l, QStringLiteral("Root"), QStringLiteral("300"),
                         QStringLiteral("txtMaxMinRoot"), QStringLiteral("frameDaysBackRoot"),
                         QStringLiteral("optDaysBackRoot"), QStringLiteral("dtpToRoot"));
        chkMarkerRoot = t.marker;
        chkLegendRoot = t.legend;
        chkAutoRoot = t.autoScale;
        txtMaxMinRoot = t.maxMin;
        dtpToRoot = t.dtp;
        Named(t.reload, QStringLiteral("cmdReloadRoot"));
        Named(t.left, QStringLiteral("cmdLeftRoot"));
        Named(t.right, QStringLiteral("cmdRightRoot"));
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
        l->addWidget(lstDataLinesTemp, 1);
        TimeTab t =
            buildTimeTab(frameSettingsTemp, l, QStringLiteral("Temp"), QStringLiteral("60"),
                         QStringLiteral("txtMaxMinTemp"), QStringLiteral("frameDaysBackTemp"),
                         QStringLiteral("optDaysBackTemp"), QStringLiteral("dtpToTemp"));
        chkMarkerTemp = t.marker;
        chkLegendTemp = t.legend;
        chkAutoTemp = t.autoScale;
        txtMaxMinTemp = t.maxMin;
        dtpToTemp = t.dtp;
        Named(t.reload, QStringLiteral("cmdReloadTemp"));
        Named(t.left, QStringLiteral("cmdLeftTemp"));
        Named(t.right, QStringLiteral("cmdRightTemp"));
        frameDaysBackTemp = t.days;
        optDaysBackTemp = t.daysOpt;
    }
    wireHandlers();
}

frmGraphs::TimeTab frmGraphs::buildTimeTab(QWidget* frame, QVBoxLayout* l, const QString& suffix,
                                           const QString& maxText, const QString& maxName,
                                           const QString& daysName, const QString& daysOptName,
                                           const QString& dtpName) {
    TimeTab t{};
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
    t.left->setAccessibleName(QStringLiteral("Earlier"));
    t.right->setAccessibleName(QStringLiteral("Later"));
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
    const QString texts[4] = {QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("30"),
                              QString()};
    for (int i = 0; i < 4; ++i) {
        t.daysOpt[i] = Named(new QRadioButton(texts[i]), Indexed(daysOptName, i));
        grid->addWidget(t.daysOpt[i], i / 2, i % 2);
    }
    l->addWidget(t.days);
    return t;
}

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
                const int n = 2 * i + k;
                ax[n] = Named(new QLineEdit, Indexed(QStringLiteral("txtAx") + s, n));
                ax[n]->setMaxLength(6);
                auto* label =
                    Named(new QLabel(k == 0 ? QStringLiteral("URAW") : QStringLiteral("LRAW")),
                          Indexed(QStringLiteral("lblRAW") + s, n));
                label->setBuddy(ax[n]);
                pl->addWidget(label, 1 + k, 0);
                pl->addWidget(ax[n], 1 + k, 1);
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
        panel->setVisible(false);
        l->addWidget(panel);
        if (!root) frmProf[i] = panel;
    }
    for (int i = 3; i < 5; ++i) {
        boxes[i] =
            Named(new QCheckBox,
                  Indexed(QStringLiteral("chkProfile") + (root ? s : QStringLiteral("Sum")), i));
        boxes[i]->setChecked(true);
        l->addWidget(boxes[i]);
    }
}

void frmGraphs::wireHandlers() {
    connect(GraphTab, &QTabWidget::currentChanged, this, [this] { GraphTab_Click(); });
    connect(cmdReloadSL, &QPushButton::clicked, this, [this] {
        m_state.Rebuilding = true;
        cmdReloadSL_Click();
        m_state.Rebuilding = false;
    });
    connect(cmdReloadSum, &QPushButton::clicked, this, [this] { cmdReloadSum_Click(); });
    for (int i = 0; i < 3; ++i)
        connect(optProfileSL[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) selectProfileSL(i);
        });
    for (int i = 0; i < 4; ++i)
        connect(optProfileSel[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) selectPanel(i);
        });
    connect(cmdLeftSL, &QPushButton::clicked, this, [this] { moveDays(-1); });
    connect(cmdRightSL, &QPushButton::clicked, this, [this] { moveDays(1); });
    connect(cmdLeftSum, &QPushButton::clicked, this, [this] { moveDays(-1); });
    connect(cmdRightSum, &QPushButton::clicked, this, [this] { moveDays(1); });
    for (auto* group : {&optDaysBackSL, &optDaysBackSum, &optDaysBackTemp, &optDaysBackRoot})
        for (int i = 0; i < 4; ++i)
            connect((*group)[i], &QRadioButton::clicked, this, [this, i] { setViewDays(i); });

    // Boxes that change only how the loaded Sum chart looks: drawn again from
    // what was loaded, without reading the database.
    auto sumLook = [this] {
        if (!m_state.SuppressEvents && m_state.SumLoaded) {
            RenderSum();
            ApplySumScale();
        }
    };
    for (QCheckBox* c : chkProfileSum) connect(c, &QCheckBox::toggled, this, sumLook);
    for (QCheckBox* c : chkCultivar) connect(c, &QCheckBox::toggled, this, sumLook);
    for (QLineEdit* e : txtAx) connect(e, &QLineEdit::textChanged, this, sumLook);

    for (QCheckBox* c : {chkMarkerSLG, chkMarkerSum, chkMarkerTemp, chkMarkerRoot, chkMarkerV})
        connect(c, &QCheckBox::toggled, this, [this, c] { syncMarkersLegend(c, true); });
    for (QCheckBox* c : {chkLegendSLG, chkLegendSum, chkLegendTemp, chkLegendRoot, chkLegendV})
        connect(c, &QCheckBox::toggled, this, [this, c] { syncMarkersLegend(c, false); });

    auto autoBox = [this](QCheckBox* box, std::array<QLineEdit*, 2> edits, bool sum) {
        connect(box, &QCheckBox::toggled, this, [this, box, edits, sum] {
            for (QLineEdit* e : edits) e->setEnabled(!box->isChecked());
            if (m_state.SuppressEvents) return;
            sum ? ApplySumScale() : ApplySLScale();
        });
        for (QLineEdit* e : edits)
            connect(e, &QLineEdit::editingFinished, this,
                    [this, sum] { sum ? ApplySumScale() : ApplySLScale(); });
    };
    autoBox(chkAutoSLG, txtMaxMinSLG, false);
    autoBox(chkAutoSum, txtMaxMinSumG, true);
    for (auto [box, edits] :
         {std::pair{chkAutoTemp, txtMaxMinTemp}, std::pair{chkAutoRoot, txtMaxMinRoot}})
        connect(box, &QCheckBox::toggled, this, [box, edits] {
            for (QLineEdit* e : edits) e->setEnabled(!box->isChecked());
        });

    connect(lstDataLines, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (m_state.SuppressEvents || m_state.Rebuilding) return;
        const int code = item->data(Qt::UserRole).toInt();
        SaveHiddenLine(kSLPrefix, m_state.BlockID, code, item->checkState() != Qt::Checked);
        const int row = lstDataLines->row(item);
        if (m_singleData && row < SLGraph->seriesCount()) {
            SLGraph->setSeriesHidden(
                row, item->checkState() != Qt::Checked ||
                         (code == kCodeRainGauge && !m_singleData->rainGaugeActive));
            SLGraph->redraw();
        }
    });
}

QString frmGraphs::windowTag() const {
    return tag();
}

void frmGraphs::Form_Load() {
    ApplyCaptions();
    // Below this the settings frame and the chart no longer fit side by side.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    if (!FormRegistryArea()) resize(1100, 700);
}

void frmGraphs::showEvent(QShowEvent* event) {
    ChildWindow::showEvent(event);
    if (m_placed) return;
    m_placed = true;
    // Beside the blocks list, filling the rest of the main window.
    PlaceBesideBlocksWindow(this);
}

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
    const int tabs[5] = {308, 309, 139, 310, 113};
    for (int i = 0; i < 5; ++i) GraphTab->setTabText(i, LoadText(tabs[i]));
    for (auto* group : {&optDaysBackSL, &optDaysBackSum, &optDaysBackTemp, &optDaysBackRoot})
        (*group)[3]->setText(LoadText(185));
}

void frmGraphs::SetupForm() {
    SqliteDb& db = DbConnection();
    m_state.SuppressEvents = true;
    m_state.BlockID = windowTag().mid(1).toLongLong();
    setWindowTitle(QStringLiteral("Graphs: ") + BlockDescription(db, m_state.BlockID));
    m_state.ProfileIDs.fill(0);
    const QDate today = Today();
    m_state.BlockFirstReading = m_state.BlockLastReading = today;
    const std::vector<qint64> ids = BlockProfiles(db, m_state.BlockID);
    bool anyReadings = false;
    if (!ids.empty()) {
        m_state.profcnt = int(ids.size()) - 1;
        for (size_t u = 0; u < ids.size(); ++u) {
            m_state.ProfileIDs[u] = ids[u];
            const ReadingBounds b = ProfileReadingBounds(db, ids[u]);
            if (!b.any) continue;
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
    for (QDateEdit* d : {dtpToSL, dtpToSum, dtpToTemp, dtpToRoot}) d->setDate(today);
    m_state.ViewDays = DaysBack > 0 ? DaysBack : 7;
    m_state.DateTo = today;
    m_state.DateFrom = today.addDays(1 - m_state.ViewDays);
    const int daysOption = DaysBack == 1 ? 0 : DaysBack == 7 ? 1 : DaysBack == 30 ? 2 : 3;
    for (auto* group : {&optDaysBackSL, &optDaysBackSum, &optDaysBackTemp, &optDaysBackRoot})
        (*group)[daysOption]->setChecked(true);
    m_state.SumLoaded = m_state.SingleLoaded = m_state.DepthLoaded = m_state.RootLoaded =
        m_state.TempLoaded = m_state.DepthVisited = false;
    m_sumData.reset();
    m_singleData.reset();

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
    }
    const QColor ave = ColourFromNumber(SettingToInt(GetSetting(
        SettingsRoot::Product, QStringLiteral("Colours"), QStringLiteral("AVECol"), 0xFF00FF)));
    for (QWidget* w :
         {static_cast<QWidget*>(optProfileSel[3]), static_cast<QWidget*>(chkProfileSum[5]),
          static_cast<QWidget*>(optProfileSelRoot[3]), static_cast<QWidget*>(chkProfileRoot[5])})
        SetBackColour(w, ave);

    for (size_t u = 0; u < ids.size(); ++u) {
        const QString caption = QString::number(ids[u]);
        for (QRadioButton* r : {optProfileSL[u], optProfileV[u], optProfileSel[u],
                                optProfileSelRoot[u], optProfileTemp[u]}) {
            r->setVisible(true);
            r->setEnabled(true);
            r->setText(caption);
        }
        frmProf[u]->setEnabled(true);
        for (QCheckBox* b : {chkProfileSum[u], chkProfileRoot[u]}) {
            b->setEnabled(true);
            b->setText(caption);
        }
        const ProfileDetails d = ReadProfileDetails(db, ids[u]);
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
        if (!rows.autoRows[t]->autoScale) autos[t].first->setChecked(false);
        autos[t].second[0]->setText(rows.autoRows[t]->maxText);
        autos[t].second[1]->setText(rows.autoRows[t]->minText);
    }
    if (rows.markers && !*rows.markers) chkMarkerSLG->setChecked(false);
    if (rows.legend && !*rows.legend) chkLegendSLG->setChecked(false);

    if (!ids.empty()) {
        optProfileTemp[0]->setChecked(true);
        m_state.Rebuilding = true;
        if (optProfileSL[0]->isChecked())
            selectProfileSL(0);
        else
            optProfileSL[0]->setChecked(true);
    }
    m_state.SuppressEvents = false;
    m_state.Rebuilding = false;
    if (!ids.empty()) optProfileV[0]->setChecked(true);
    m_state.SuppressEvents = true;
    {
        const QSignalBlocker block(GraphTab);
        GraphTab->setCurrentIndex(LastGraphSetting());
    }
    m_state.SuppressEvents = false;
    GraphTab_Click();
}

void frmGraphs::selectProfileSL(int index) {
    const qint64 id = m_state.ProfileIDs[size_t(index)];
    const ReadingBounds b = ProfileReadingBounds(DbConnection(), id);
    const QDate today = Today();
    m_state.ProfileFirstReading = b.any ? b.first : today;
    m_state.ProfileLastReading = b.any ? b.last : today;
    const QDate end = EndOf(m_state.ProfileLastReading, today);
    for (QDateEdit* d : {dtpToSL, dtpToSum, dtpToTemp, dtpToRoot}) d->setDate(end);
    if (m_state.SuppressEvents) return;
    m_state.SumLoaded = m_state.RootLoaded = m_state.TempLoaded = false;
    cmdReloadSL_Click();
}

void frmGraphs::selectPanel(int index) {
    for (int i = 0; i < 4; ++i) frmProf[i]->setVisible(i == index);
}

void frmGraphs::GraphTab_Click() {
    if (m_state.SuppressEvents) return;
    const int tab = GraphTab->currentIndex();
    SaveLastGraph(tab);
    if (tab == 1 && !m_state.SumLoaded) {
        m_state.SumLoaded = true;
        optProfileSel[0]->setChecked(true);
        selectPanel(0);
        DrawSumGraph();
        ApplySumScale();
    } else if (tab == 0 && !m_state.SingleLoaded) {
        m_state.SingleLoaded = true;
        cmdReloadSL_Click();
    } else if (tab == 2 && !m_state.DepthLoaded) {
        m_state.DepthVisited = true;
    }
}

std::vector<qint64> frmGraphs::profileIds() const {
    std::vector<qint64> ids;
    for (int t = 0; t <= m_state.profcnt && m_state.ProfileIDs[size_t(t)] != 0; ++t)
        ids.push_back(m_state.ProfileIDs[size_t(t)]);
    return ids;
}

SumView frmGraphs::sumView() const {
    SumView v;
    for (int i = 0; i < 6; ++i) v.shown[i] = chkProfileSum[i]->isChecked();
    for (int i = 0; i < 3; ++i) {
        v.cultivar[i] = chkCultivar[i]->isChecked();
        v.profileColours[i] = BackColour(chkProfileSum[i]);
    }
    v.aveColour = BackColour(chkProfileSum[5]);
    for (int i = 0; i < 6; ++i) v.refill[i] = RefillBoxValue(txtAx[i]->text());
    v.legend = chkLegendSum->isChecked();
    v.markers = chkMarkerSum->isChecked();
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
        ShowUserMessage(MessageIcon::Critical, QString(),
                        QStringLiteral("The Sum graph could not be drawn.\n") + e.message());
        return;
    }
    m_state.DateFrom = m_sumData->from;
    m_state.DateTo = m_sumData->to;
    m_state.MetricFlag = m_sumData->metricFlag;
    RenderSum();
}

void frmGraphs::RenderSum() {
    if (!m_sumData) return;
    const AutoLimits lim = DrawSumChart(*SumGraph, *m_sumData, sumView());
    m_state.AutoMax[1] = lim.max;
    m_state.AutoMin[1] = lim.min;
    if (m_state.profcnt == 0 && chkProfileSum[5]->isChecked()) {
        const QSignalBlocker block(chkProfileSum[5]);
        chkProfileSum[5]->setChecked(false);
    }
}

void frmGraphs::cmdReloadSum_Click() {
    DrawSumGraph();
    ApplySumScale();
}

void frmGraphs::ApplySumScale() {
    if (chkAutoSum->isChecked() || !m_sumData) return;
    SumGraph->setAxisScale(1, RefillBoxValue(txtMaxMinSumG[1]->text()),
                           RefillBoxValue(txtMaxMinSumG[0]->text()), true, QStringLiteral("0.0#"));
    SumGraph->redraw();
}

void frmGraphs::ApplySLScale() {
    if (chkAutoSLG->isChecked() || !m_singleData) return;
    SLGraph->setAxisScale(1, RefillBoxValue(txtMaxMinSLG[1]->text()),
                          RefillBoxValue(txtMaxMinSLG[0]->text()), true, QStringLiteral("0.0##"));
    SLGraph->redraw();
}

qint64 frmGraphs::selectedSLProfile() const {
    for (int i = 0; i < 3; ++i)
        if (optProfileSL[i]->isChecked()) return m_state.ProfileIDs[size_t(i)];
    return m_state.ProfileIDs[0];
}

void frmGraphs::cmdReloadSL_Click() {
    const qint64 profile = selectedSLProfile();
    if (profile == 0) return;
    DrawSLGraph(profile);
    ApplySLScale();
}

void frmGraphs::FillSLDataLines(qint64 profile) {
    const QSignalBlocker block(lstDataLines);
    lstDataLines->setEnabled(false);
    lstDataLines->clear();
    m_slLines = SingleDataLines(DbConnection(), profile);
    for (const DataLine& line : m_slLines) {
        auto* item = new QListWidgetItem(line.text, lstDataLines);
        item->setData(Qt::UserRole, line.code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

void frmGraphs::restoreSLListTicks() {
    const QSignalBlocker block(lstDataLines);
    const bool gauge = BlockRainGaugeActive(m_state.BlockID);
    for (int i = 0; i < lstDataLines->count(); ++i) {
        QListWidgetItem* item = lstDataLines->item(i);
        const int code = item->data(Qt::UserRole).toInt();
        if (!HasHiddenLine(kSLPrefix, m_state.BlockID, code))
            SaveHiddenLine(kSLPrefix, m_state.BlockID, code, false);
        bool shown = !ReadHiddenLine(kSLPrefix, m_state.BlockID, code);
        if (code == kCodeRainGauge && !gauge) shown = false;
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
}

void frmGraphs::updateSLSwatches() {
    if (!m_singleData) return;
    const std::vector<QColor> colours = SingleLineColours(*m_singleData);
    for (int i = 0; i < lstDataLines->count() && i < int(colours.size()); ++i)
        lstDataLines->item(i)->setIcon(Swatch(colours[size_t(i)]));
}

void frmGraphs::DrawSLGraph(qint64 profile) {
    const bool changed = m_state.LastSingleProfile != profile;
    if (changed) FillSLDataLines(profile);
    std::optional<SingleChartData> data;
    try {
        data = LoadSingleChartData(DbConnection(), m_state.BlockID, profile, dtpToSL->date(),
                                   m_state.ViewDays);
    } catch (const DbError& e) {
        ShowUserMessage(MessageIcon::Critical, QString(),
                        QStringLiteral("The Single graph could not be drawn.\n") + e.message());
        return;
    }
    m_state.DateFrom = data->from;
    m_state.DateTo = data->to;
    m_state.MetricFlag = data->metricFlag;
    if (data->readings == 0) {
        ShowUserMessage(MessageIcon::Information, QStringLiteral("No info to display"),
                        QStringLiteral("No info found for this profile and specified dates!"));
        lstDataLines->setEnabled(false);
        return;
    }
    lstDataLines->setEnabled(true);
    m_singleData = std::move(data);
    if (changed) restoreSLListTicks();
    RenderSL();
    lstDataLines->scrollToTop();
    m_state.LastSingleProfile = profile;
}

void frmGraphs::RenderSL() {
    if (!m_singleData) return;
    SingleView v;
    v.legend = chkLegendSLG->isChecked();
    v.markers = chkMarkerSLG->isChecked();
    for (int i = 0; i < lstDataLines->count(); ++i)
        v.hidden.push_back(lstDataLines->item(i)->checkState() != Qt::Checked);
    const AutoLimits lim = DrawSingleChart(*SLGraph, *m_singleData, v);
    m_state.AutoMax[0] = lim.max;
    m_state.AutoMin[0] = lim.min;
    updateSLSwatches();
}

void frmGraphs::syncMarkersLegend(QCheckBox* source, bool markers) {
    if (m_state.SuppressEvents && source != chkMarkerSLG && source != chkLegendSLG) return;
    const bool on = source->isChecked();
    const auto boxes = markers
                           ? std::array<QCheckBox*, 5>{chkMarkerSLG, chkMarkerSum, chkMarkerTemp,
                                                       chkMarkerRoot, chkMarkerV}
                           : std::array<QCheckBox*, 5>{chkLegendSLG, chkLegendSum, chkLegendTemp,
                                                       chkLegendRoot, chkLegendV};
    for (QCheckBox* b : boxes) {
        if (b == source) continue;
        const QSignalBlocker block(b);
        b->setChecked(on);
    }
    if (m_state.SuppressEvents) return;
    // The loaded charts take the new look at once, from what they loaded.
    if (m_state.SumLoaded) {
        RenderSum();
        ApplySumScale();
    }
    if (m_state.SingleLoaded && m_singleData) {
        RenderSL();
        ApplySLScale();
    }
    m_state.TempLoaded = m_state.RootLoaded = m_state.DepthLoaded = false;
}

void frmGraphs::setViewDays(int option) {
    if (m_state.SuppressEvents) return;
    static const int kDays[3] = {1, 7, 30};
    if (option < 3) m_state.ViewDays = kDays[option];
    for (auto* group : {&optDaysBackSL, &optDaysBackSum, &optDaysBackTemp, &optDaysBackRoot}) {
        const QSignalBlocker block((*group)[option]);
        (*group)[option]->setChecked(true);
    }
    m_state.SumLoaded = m_state.SingleLoaded = m_state.RootLoaded = m_state.TempLoaded = false;
    GraphTab_Click();
}

void frmGraphs::moveDays(int direction) {
    const int tab = GraphTab->currentIndex();
    QDateEdit* dtp = tab == 1 ? dtpToSum : dtpToSL;
    dtp->setDate(dtp->date().addDays(direction * std::max(1, m_state.ViewDays)));
    if (tab == 1)
        cmdReloadSum_Click();
    else
        cmdReloadSL_Click();
}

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

void frmGraphs::Form_Unload() {
    if (m_state.BlockID == 0) return;
    std::vector<ProfileRefill> refills;
    for (int i = 0; i <= m_state.profcnt && i < 3; ++i) {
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
    v.markers = chkMarkerSLG->isChecked();
    v.legend = chkLegendSLG->isChecked();
    try {
        SaveGraphWindowState(DbConnection(), m_state.BlockID, refills, v);
    } catch (const DbError& e) {
        ShowUserMessage(MessageIcon::Critical, QString(),
                        QStringLiteral("The graph settings could not be saved.\n") + e.message());
    }
}

void OpenGraph(qint64 blockId) {
    ChildWindow* w = OpenChildWindow(QStringLiteral("G%1").arg(blockId), new frmGraphs);
    if (w) w->SetupForm();
}

}  // namespace tilm
