/*
 * The main window: an MDI area with seven status panels, menus and a toolbar whose actions all sit
 * in one name-to-action map, so captions, enabling and check marks address actions by object name.
 * Other parts register openers (plain callbacks) and child-window factories under command names;
 * registering enables the actions actionsOfCommand maps to that command, and clicks then run the
 * opener or build a child window through the factory. The database code picks the season file at
 * start, switches files with a fall-back to the previous one, converts units, and on close saves
 * settings, compacts the file and may run a backup. MDIForm_Activate re-syncs menus and marks with
 * stored settings on each activation.
 */
#include "mditilmarvex.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <utility>

#include "checkedinputdialog.h"
#include "childwindow.h"
#include "clock.h"
#include "dbsettings.h"
#include "formregistry.h"
#include "frmabout.h"
#include "languageselect.h"
#include "leftovers.h"
#include "mainmenu.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "numerictext.h"
#include "programfolder.h"
#include "season.h"
#include "setasidenotice.h"
#include "toolbaricons.h"
#include "userdetailsdialog.h"
#include "usersettings.h"

namespace tilm {

namespace {
// Section name of every program setting this file reads or writes under the application-title
// root.
const QString kSettings = QStringLiteral("Settings");

// Reads a program setting from the Settings section under the application-title root, passing no
// default.
QString appSetting(const QString& key) {
    return GetSetting(SettingsRoot::AppTitle, kSettings, key);
}

// The actions each registered command enables.
QStringList actionsOfCommand(const QString& command) {
    // Built once, on the first call. A command not listed maps to an empty list, so enabling it
    // changes no action. Some commands share actions: rivarf and rivarfauto both map to dlrivarf
    // and dlzyvosonde, and ranch and ranchauto both map to dlranch.
    static const QHash<QString, QStringList> map = {
        {QStringLiteral("setup"), {QStringLiteral("mnuSetup"), QStringLiteral("tbrsetup")}},
        {QStringLiteral("cultivar"), {QStringLiteral("tbrcultivar")}},
        {QStringLiteral("graphsetup"), {QStringLiteral("mnuGraphSetup")}},
        {QStringLiteral("export"), {QStringLiteral("mnuExportDatabase")}},
        {QStringLiteral("import"), {QStringLiteral("mnuImportDatabase")}},
        {QStringLiteral("mail"),
         {QStringLiteral("mnuExportMailBackup"), QStringLiteral("tbresupport")}},
        {QStringLiteral("print"), {QStringLiteral("print")}},
        {QStringLiteral("block"), {QStringLiteral("tbrblock")}},
        {QStringLiteral("prec"), {QStringLiteral("tbrprec")}},
        {QStringLiteral("report"), {QStringLiteral("tbrreport")}},
        {QStringLiteral("zyvo"), {QStringLiteral("dlzyvo")}},
        {QStringLiteral("riva"), {QStringLiteral("dlriva")}},
        {QStringLiteral("probec"), {QStringLiteral("dlprobec")}},
        {QStringLiteral("ftp"), {QStringLiteral("dlftp")}},
        {QStringLiteral("rivarf"), {QStringLiteral("dlrivarf"), QStringLiteral("dlzyvosonde")}},
        {QStringLiteral("rivarfauto"), {QStringLiteral("dlrivarf"), QStringLiteral("dlzyvosonde")}},
        {QStringLiteral("ranch"), {QStringLiteral("dlranch")}},
        {QStringLiteral("ranchauto"), {QStringLiteral("dlranch")}},
    };
    return map.value(command);
}
}  // namespace

// The status bar, menus and toolbar are built before ApplyCaptions, because it finds actions by
// name and writes into the panels.
MDITilmarvex::MDITilmarvex(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MDITilmarvex"));
    setWindowTitle(ProgramTitle());
    setWindowIcon(ProgramIcon());
    // Gives the application an icon only when none has been set yet.
    if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(ProgramIcon());
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    // Watching the viewport lets a right-button release on the empty MDI background reach
    // eventFilter, which opens the copy popup.
    m_mdi->viewport()->installEventFilter(this);
    setCentralWidget(m_mdi);
    // The child-window registry places its windows in this area until the destructor clears it.
    SetFormRegistryArea(m_mdi);

    buildStatusBar();
    buildMenus();
    buildToolbar();
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int id, const QString& name) {
                SetCurrentLanguage(id, name);
                ApplyCaptions();
            });
    ApplyCaptions();
    // The clock ticks every second; the direct call below fills the time and date panels at once
    // instead of one second later.
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &MDITilmarvex::updateClock);
    clock->start(1000);
    updateClock();
}

MDITilmarvex::~MDITilmarvex() {
    // The child windows go first, while this window is still whole: their
    // destruction reaches this window's slots (the blocks window's buttons).
    if (m_mdi) {
        // The filter and this window's connections are removed first, so events and signals raised
        // while the child windows are destroyed no longer reach this window.
        m_mdi->viewport()->removeEventFilter(this);
        m_mdi->disconnect(this);
        // m_mdi is set to null before the delete, so eventFilter, which tests m_mdi, ignores
        // anything that arrives during the deletion.
        QMdiArea* area = std::exchange(m_mdi, nullptr);
        delete area;
    }
    // The registry must not keep the deleted area.
    SetFormRegistryArea(nullptr);
}

// Both DatabaseSettings and the splash call this; the m_loaded flag makes every call after the
// first do nothing.
void MDITilmarvex::MDIForm_Load() {
    if (m_loaded) return;
    m_loaded = true;
    SetDecimalSymbol(LocaleDecimalSymbol());
    // Metric is the program unit of a first run.
    if (GetSetting(SettingsRoot::AppTitle, kSettings, QStringLiteral("PCMetric"), 2) ==
        QLatin1String("2"))
        SaveSetting(SettingsRoot::AppTitle, kSettings, QStringLiteral("PCMetric"),
                    QStringLiteral("1"));
    // Unit labels are set only when other code has registered a routine through setUnitRoutines.
    if (m_setUnitLabels) m_setUnitLabels();
}

// Seven panels in a fixed order: caps, number, mailing, database, quick graph, time and date. They
// are addressed by index here and by number (1 to 7) through statusPanel.
void MDITilmarvex::buildStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(bar);
    static const char* keys[7] = {"caps",       "number", "mailing", "database",
                                  "quickgraph", "time",   "Date"};
    static const char* tips[7] = {"Caps Lock",  "Number Lock",  "Mail Router", "Active Database",
                                  "QuickGraph", "Current Time", "Current Date"};
    for (int i = 0; i < 7; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        m_panels[i]->setAccessibleName(QString::fromLatin1(keys[i]));
        m_panels[i]->setToolTip(QString::fromLatin1(tips[i]));
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setMargin(2);
        // Only the database panel (index 3) stretches, so it takes all spare width and the others
        // keep their natural size.
        bar->addPermanentWidget(m_panels[i], i == 3 ? 1 : 0);
    }
    m_panels[0]->setText(QStringLiteral("CAPS"));
    m_panels[1]->setText(QStringLiteral("NUM"));
    m_panels[2]->setText(QStringLiteral("Sending Mail"));
    // Caps, number, mailing and quick graph start greyed out; ShowQuickGraphState enables the
    // quick-graph panel when quick graph is on.
    for (int i : {0, 1, 2, 4}) m_panels[i]->setEnabled(false);
}

void MDITilmarvex::updateClock() {
    const QDateTime now = Now();
    // Time and date use the current locale's short formats.
    m_panels[5]->setText(QLocale().toString(now.time(), QLocale::ShortFormat));
    m_panels[6]->setText(QLocale().toString(now.date(), QLocale::ShortFormat));
}

QLabel* MDITilmarvex::statusPanel(int number) const {
    // Numbers are one-based, so 4 gives m_panels[3], the database panel; any number outside 1 to 7
    // gives null.
    return number >= 1 && number <= 7 ? m_panels[number - 1] : nullptr;
}

QAction* MDITilmarvex::action(const QString& name) const {
    // An unknown name gives null.
    return m_actions.value(name);
}

// Adds a menu entry and files it under its object name. Adding a name a second time replaces the
// map entry, so the map always points at the newest action. A null handler leaves the action
// unconnected.
QAction* MDITilmarvex::addCommand(QMenu* menu, const QString& name, const QString& text,
                                  std::function<void()> handler) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    m_actions.insert(name, a);
    if (handler) connect(a, &QAction::triggered, this, [handler] { handler(); });
    return a;
}

void MDITilmarvex::buildMenus() {
    // Each submenu's own action is also filed under the menu's name, so ApplyCaptions and
    // MDIForm_Activate can set its caption or enable it like any command. Captions start empty and
    // come from ApplyCaptions.
    auto submenu = [this](QMenu* parent, const QString& name) {
        QMenu* m = parent ? parent->addMenu(QString()) : menuBar()->addMenu(QString());
        m->setObjectName(name);
        m_actions.insert(name, m->menuAction());
        return m;
    };
    QMenu* file = submenu(nullptr, QStringLiteral("mnuFile"));
    QMenu* database = submenu(file, QStringLiteral("mnuDatabase"));
    // Export and import stay disabled until openers for "export" and "import" are registered.
    addCommand(database, QStringLiteral("mnuExportDatabase"), QString(), [this] {
        runOpener(QStringLiteral("export"));
    })->setEnabled(false);
    addCommand(database, QStringLiteral("mnuImportDatabase"), QString(), [this] {
        runOpener(QStringLiteral("import"));
    })->setEnabled(false);
    m_mnuOtherDb = submenu(database, QStringLiteral("mnuOpenDatabase"));
    // The list of database files is rebuilt each time the menu opens, so files added to the
    // program folder since the last time appear.
    connect(m_mnuOtherDb, &QMenu::aboutToShow, this, &MDITilmarvex::refreshOtherDbMenu);
    refreshOtherDbMenu();
    QAction* autoBackup = addCommand(database, QStringLiteral("mnuAutoBackup"), QString(),
                                     [this] { mnuAutoBackup_Click(); });
    // Checkable: mnuAutoBackup_Click stores the mark the click has already toggled.
    autoBackup->setCheckable(true);
    QMenu* mail = submenu(file, QStringLiteral("mnuEMail"));
    addCommand(mail, QStringLiteral("mnuExportMailBackup"), QString(), [this] {
        mnuExportMailBackup_Click();
    })->setEnabled(false);
    QAction* importMail = addCommand(mail, QStringLiteral("mnuImportMail"),
                                     QStringLiteral("Import e-Mail Data"), nullptr);
    // Import e-mail has no handler and is kept hidden and disabled.
    importMail->setVisible(false);
    importMail->setEnabled(false);
    QAction* print = addCommand(file, QStringLiteral("print"), QStringLiteral("&Print"),
                                [this] { runOpener(QStringLiteral("print")); });
    print->setEnabled(false);
    file->addSeparator();
    addCommand(file, QStringLiteral("mnuExit"), QString(), [this] { mnuExit_Click(); });

    QMenu* settings = submenu(nullptr, QStringLiteral("mnuSettings"));
    QMenu* units = settings->addMenu(QStringLiteral("Program Units"));
    units->setObjectName(QStringLiteral("mnuDBMetric"));
    const QString unitNames[2] = {QStringLiteral("Imperial"), QStringLiteral("Metric")};
    // Entry index 0 is imperial and 1 is metric; the index is what gets stored as PCMetric and
    // compared with it.
    for (int i = 0; i < 2; ++i)
        addCommand(units, QStringLiteral("mnuDBUnit%1").arg(i), unitNames[i], [this, i] {
            mnuDBUnit_Click(i);
        })->setCheckable(true);
    addCommand(settings, QStringLiteral("mnuDefDaysBack"), QString(),
               [this] { mnuDefDaysBack_Click(); });
    addCommand(settings, QStringLiteral("mnuBattWarning"), QString(),
               [this] { mnuBattWarning_Click(); });
    addCommand(settings, QStringLiteral("mnuSetup"), QString(), [this] {
        runOpener(QStringLiteral("setup"));
    })->setEnabled(false);
    addCommand(settings, QStringLiteral("mnuGraphSetup"), QString(), [this] {
        runOpener(QStringLiteral("graphsetup"));
    })->setEnabled(false);
    QMenu* filters = submenu(settings, QStringLiteral("mnuFilterS"));
    for (int i = 0; i < 2; ++i)
        addCommand(filters, QStringLiteral("mnuFilterSel%1").arg(i), QString(), [this, i] {
            mnuFilterSel_Click(i);
        })->setCheckable(true);
    addCommand(settings, QStringLiteral("mnulanquage"), QString(), [this] { mnulanquage_Click(); });

    QMenu* info = submenu(nullptr, QStringLiteral("mnuinfo"));
    addCommand(info, QStringLiteral("mnuInfoActiveDB"), QString(),
               [this] { mnuInfoActiveDB_Click(); });
    addCommand(info, QStringLiteral("mnuUserDetails"), QString(),
               [this] { mnuUserDetails_Click(); });

    m_mnuWindow = submenu(nullptr, QStringLiteral("mnuWindow"));
    // Rebuilt on each opening so that it lists the child windows open at that moment.
    connect(m_mnuWindow, &QMenu::aboutToShow, this, &MDITilmarvex::refreshWindowMenu);
    refreshWindowMenu();

    // About is a direct command on the menu bar, not a submenu.
    QAction* about = menuBar()->addAction(QString());
    about->setObjectName(QStringLiteral("mnuAbout"));
    m_actions.insert(about->objectName(), about);
    connect(about, &QAction::triggered, this, [this] { mnuAbout_Click(); });

    QMenu* help = submenu(nullptr, QStringLiteral("mnuHelp"));
    addCommand(help, QStringLiteral("mnuStarting"), QString(),
               [this] { OpenHelpDocument(QStringLiteral("Getting Started")); });
    addCommand(help, QStringLiteral("mnuManual"), QString(),
               [this] { OpenHelpDocument(QStringLiteral("Manual")); });
    addCommand(help, QStringLiteral("mnuAgroSupport"), QString(),
               [this] { OpenHelpDocument(QStringLiteral("AgroSupport")); });
    addCommand(help, QStringLiteral("mnuLicAgree"), QString(),
               [this] { OpenHelpDocument(QStringLiteral("Licence")); });

    // The copy popup never shows in the menu bar.
    m_mnuRightMouse = new QMenu(QStringLiteral("RightMouse"), this);
    // The popup belongs to this window but is added to no menu; MDIForm_MouseUp opens it at the
    // cursor.
    m_mnuRightMouse->setObjectName(QStringLiteral("mnuRightMouse"));
    QAction* copy = addCommand(m_mnuRightMouse, QStringLiteral("mnuRightMouseCopy"), QString(),
                               [this] { mnuRightMouseCopy_Click(); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);  // the readings grid handles Ctrl+C itself
}

void MDITilmarvex::refreshWindowMenu() {
    // clear deletes the entries the menu owns; the commands re-added below replace their stale
    // entries in the action map under the same names.
    m_mnuWindow->clear();
    addCommand(m_mnuWindow, QStringLiteral("mnuWindowTileHoriz"), LoadText(92), [this] {
        // Horizontal tiles: the windows stacked one above the other, full width.
        const auto subs = m_mdi->subWindowList();
        if (subs.isEmpty()) return;
        const QRect area = m_mdi->viewport()->rect();
        // Heights are shared evenly: a 600-pixel-high viewport with 3 windows gives h = 200 at y =
        // 0, 200 and 400. Integer division can leave up to one pixel less than the window count
        // unused at the bottom.
        const int h = area.height() / int(subs.size());
        for (int i = 0; i < subs.size(); ++i) {
            // showNormal comes before setGeometry so that maximised or minimised windows take the
            // new geometry.
            subs[i]->showNormal();
            subs[i]->setGeometry(0, i * h, area.width(), h);
        }
    });
    addCommand(m_mnuWindow, QStringLiteral("mnuWindowTileVertical"), LoadText(93), [this] {
        const auto subs = m_mdi->subWindowList();
        if (subs.isEmpty()) return;
        const QRect area = m_mdi->viewport()->rect();
        // Same sharing as above, across the width.
        const int w = area.width() / int(subs.size());
        for (int i = 0; i < subs.size(); ++i) {
            subs[i]->showNormal();
            subs[i]->setGeometry(i * w, 0, w, area.height());
        }
    });
    addCommand(m_mnuWindow, QStringLiteral("mnuWindowCascade"), LoadText(94),
               [this] { m_mdi->cascadeSubWindows(); });
    addCommand(m_mnuWindow, QStringLiteral("mnuWindowArrange"), LoadText(95), [this] {
        // Minimised windows line up along the bottom of the area.
        int x = 0;
        const QRect area = m_mdi->viewport()->rect();
        for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
            if (!sub->isMinimized()) continue;
            sub->move(x, area.height() - sub->height());
            x += sub->width();
        }
    });
    // After the fixed commands comes one numbered entry per open window, "&1", "&2" and so on,
    // giving keyboard mnemonics; the active window's entry is checked.
    const auto subs = m_mdi->subWindowList();
    if (!subs.isEmpty()) m_mnuWindow->addSeparator();
    for (int i = 0; i < subs.size(); ++i) {
        QMdiSubWindow* sub = subs[i];
        QAction* a =
            m_mnuWindow->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] { m_mdi->setActiveSubWindow(sub); });
    }
}

// The table drives the toolbar: an entry with a null key is a separator. Each button's action is
// named "tbr" plus its key and sends that key to Toolbar1_ButtonClick. Only download starts
// enabled; the others wait for setCommandEnabled or updateBlockButtons.
void MDITilmarvex::buildToolbar() {
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, m_toolbar);

    struct Button {
        const char* key;
        const char* tip;
        bool enabled;
    };
    const Button buttons[] = {
        {"setup", "Setup probe detail", false},
        {"download", "", true},
        {nullptr, nullptr, false},
        {"block", "Block and probe detail", false},
        {"readings", "Readings", false},
        {"prec", "", false},
        {"graph", "Graphical display of data", false},
        {"report", "Withdrawal report", false},
        {"cultivar", "Cultivar selection", false},
        {nullptr, nullptr, false},
        {"esupport", "Send your latest data to your agronomist", false},
    };
    for (const Button& b : buttons) {
        if (!b.key) {
            m_toolbar->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        auto* a = new QAction(ToolbarIcon(key), QString(), this);
        a->setObjectName(QStringLiteral("tbr") + key);
        a->setToolTip(QString::fromLatin1(b.tip));
        a->setEnabled(b.enabled);
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        m_actions.insert(a->objectName(), a);
        m_toolbar->addAction(a);
        // Reachable with Tab as well as with the mouse.
        if (QWidget* button = m_toolbar->widgetForAction(a)) button->setFocusPolicy(Qt::TabFocus);
        // Download and graph get a split button with a drop-down menu. The menu is made even when
        // the widget is not a tool button, so m_downloadMenu and m_graphMenu are always set.
        if (key == QLatin1String("download") || key == QLatin1String("graph")) {
            auto* button = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(a));
            auto* menu = new QMenu(this);
            if (button) {
                button->setPopupMode(QToolButton::MenuButtonPopup);
                button->setMenu(menu);
            }
            if (key == QLatin1String("download")) {
                m_downloadButton = button;
                m_downloadMenu = menu;
                const QStringList texts = {
                    QStringLiteral("Zyvo"),           QStringLiteral("Zyvosonde"),
                    QStringLiteral("Rivasonde"),      QStringLiteral("Rivasonde RF"),
                    QStringLiteral("Rivasonde GPRS"), QStringLiteral("Other"),
                    QStringLiteral("Ranch System")};
                // Texts are paired with DownloadDeviceKeys by index, so that list may hold no more
                // keys than the seven texts. Each entry is named "dl" plus its key and stays
                // disabled until its command is registered.
                const QStringList devices = DownloadDeviceKeys();
                for (int i = 0; i < devices.size(); ++i) {
                    const QString device = devices[i];
                    addCommand(menu, QStringLiteral("dl") + device, texts[i], [this, device] {
                        Toolbar1_ButtonMenuClick(device);
                    })->setEnabled(false);
                }
            } else {
                m_graphMenu = menu;
                // Quick-graph on and off both go through Toolbar1_ButtonMenuClick, which stores
                // the choice and updates the status panel.
                addCommand(menu, QStringLiteral("qgON"), QString(),
                           [this] { Toolbar1_ButtonMenuClick(QStringLiteral("qgON")); });
                addCommand(menu, QStringLiteral("qgOFF"), QString(),
                           [this] { Toolbar1_ButtonMenuClick(QStringLiteral("qgOFF")); });
            }
        }
    }
}

// Pairs each action name with a text number for LoadText; a name missing from the action map is
// skipped.
void MDITilmarvex::ApplyCaptions() {
    static const QList<QPair<const char*, int>> captions = {
        {"mnuFile", 69},
        {"mnuDatabase", 70},
        {"mnuExportDatabase", 71},
        {"mnuImportDatabase", 72},
        {"mnuOpenDatabase", 73},
        {"mnuAutoBackup", 655},
        {"mnuEMail", 75},
        {"mnuExportMailBackup", 76},
        {"mnuExit", 79},
        {"mnuSettings", 80},
        {"mnuDefDaysBack", 81},
        {"mnuBattWarning", 82},
        {"mnuSetup", 83},
        {"mnuGraphSetup", 84},
        {"mnuFilterS", 85},
        {"mnuFilterSel0", 86},
        {"mnuFilterSel1", 87},
        {"mnulanquage", 648},
        {"mnuinfo", kInfoMenuCaption},
        {"mnuInfoActiveDB", 89},
        {"mnuUserDetails", kUserDetailsMenuCaption},
        {"mnuWindow", 91},
        {"mnuAbout", 96},
        {"mnuHelp", 97},
        {"mnuStarting", 98},
        {"mnuManual", 99},
        {"mnuAgroSupport", 100},
        {"mnuLicAgree", 101},
        {"mnuRightMouseCopy", 103},
        {"tbrsetup", 50},
        {"tbrdownload", 52},
        {"tbrblock", 1},
        {"tbrreadings", 18},
        {"tbrprec", 58},
        {"tbrgraph", 59},
        {"tbrreport", 63},
        {"tbrcultivar", 65},
        {"tbresupport", 67},
        {"dlprobec", 20},
        {"qgON", 61},
        {"qgOFF", 62},
    };
    for (const auto& c : captions)
        if (QAction* a = m_actions.value(QString::fromLatin1(c.first)))
            a->setText(LoadText(c.second));
    // Both rebuilt menus take texts from LoadText, so they are rebuilt to follow the language.
    refreshOtherDbMenu();
    refreshWindowMenu();
    // These default captions go into panels 3 and 4; panel 3 is then overwritten with the path
    // when a database is open.
    m_panels[3]->setText(LoadText(48));
    m_panels[4]->setText(LoadText(49));
    // The open season stays named after a change of language.
    if (IsDatabaseConnectionOpen() && !ActiveDatabasePath().isEmpty()) showDatabasePanel();
}

// Runs on every WindowActivate event and once directly from the splash. It enables the main menus
// and sets the check marks from stored settings: Filter "1" checks mnuFilterSel1 and unchecks
// mnuFilterSel0. A stored value outside 0 and 1 leaves both entries of that pair unchecked.
void MDITilmarvex::MDIForm_Activate() {
    setWindowTitle(MainCaption());
    m_toolbar->setVisible(true);
    for (const char* name : {"mnuSettings", "mnuWindow", "mnuDatabase", "mnuEMail",
                             "mnuInfoActiveDB", "mnuManual", "mnuAgroSupport", "mnuLicAgree"})
        if (QAction* a = m_actions.value(QString::fromLatin1(name))) a->setEnabled(true);
    // Marks follow the stored settings.
    const int filter = SettingToInt(appSetting(QStringLiteral("Filter")));
    const int metric = SettingToInt(appSetting(QStringLiteral("PCMetric")));
    for (int i = 0; i < 2; ++i) {
        m_actions.value(QStringLiteral("mnuFilterSel%1").arg(i))->setChecked(i == filter);
        m_actions.value(QStringLiteral("mnuDBUnit%1").arg(i))->setChecked(i == metric);
    }
    // Auto backup is marked only when the stored text is exactly "True".
    m_actions.value(QStringLiteral("mnuAutoBackup"))
        ->setChecked(appSetting(QStringLiteral("AutoBackup")) == QLatin1String("True"));
    m_mdi->setBackground(QColor(0, 0, 64));
    // The Download button keeps the caption of the caption routine (string 52)
    // in the user's language.
    m_actions.value(QStringLiteral("tbrdownload"))->setText(LoadText(52));
    // Every download entry becomes visible here, but each one stays disabled until its command is
    // registered.
    for (QAction* a : m_downloadMenu->actions()) a->setVisible(true);
    refreshOtherDbMenu();
}

bool MDITilmarvex::event(QEvent* e) {
    // Activation work runs before the base class handles the event; the event itself is always
    // passed on.
    if (e->type() == QEvent::WindowActivate) MDIForm_Activate();
    return QMainWindow::event(e);
}

QStringList MDITilmarvex::RecentDatabaseList() const {
    // Every .mdb file in the program folder, whatever the case of its extension, except the
    // template TilmDefDB.mdb. The order is the one ListFolderFiles gives.
    QStringList names;
    for (const SeasonFileEntry& e : ListFolderFiles(ProgramFolder()))
        if (e.name.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive) &&
            e.name.compare(QLatin1String("TilmDefDB.mdb"), Qt::CaseInsensitive) != 0)
            names << e.name;
    return names;
}

void MDITilmarvex::refreshOtherDbMenu() {
    // Entry 0 browses for a file and falls back to a fixed text when text 74 is empty; entries 1
    // to n are the recent files in list order.
    m_mnuOtherDb->clear();
    QAction* browse = m_mnuOtherDb->addAction(LoadText(74).isEmpty() ? QStringLiteral("(Browse...)")
                                                                     : LoadText(74));
    browse->setObjectName(QStringLiteral("mnuOtherDb0"));
    connect(browse, &QAction::triggered, this, [this] { mnuOtherDb_Click(0); });
    const QStringList names = RecentDatabaseList();
    for (int i = 0; i < names.size(); ++i) {
        QAction* a = m_mnuOtherDb->addAction(names[i]);
        a->setObjectName(QStringLiteral("mnuOtherDb%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, i] { mnuOtherDb_Click(i + 1); });
    }
}

void MDITilmarvex::showDatabasePanel() {
    // The path is padded with two spaces on each side inside its panel.
    m_panels[3]->setText(QStringLiteral("  %1  ").arg(ActiveDatabasePath()));
}

void MDITilmarvex::ShowQuickGraphState() {
    // The panel is greyed out while quick graph is off.
    m_panels[4]->setEnabled(QuickGraphOn);
    m_panels[4]->setText(QuickGraphStateText());
}

// ---- registration points ------------------------------------------------

void MDITilmarvex::setCommandEnabled(const QString& command, bool enabled) {
    // Actions the command does not map to, or that do not exist, are left alone.
    for (const QString& name : actionsOfCommand(command))
        if (QAction* a = m_actions.value(name)) a->setEnabled(enabled);
}

// Registering a command again replaces its opener. Registering only ever enables the command's
// actions; nothing here disables them.
void MDITilmarvex::setWindowOpener(const QString& command, std::function<void()> opener) {
    m_openers.insert(command, std::move(opener));
    setCommandEnabled(command, true);
}

void MDITilmarvex::setChildWindowFactory(const QString& command,
                                         std::function<ChildWindow*()> factory) {
    // A new factory can be the readings or graph one, so the buttons that depend on those
    // factories are rechecked.
    m_factories.insert(command, std::move(factory));
    setCommandEnabled(command, true);
    updateBlockButtons();
}

void MDITilmarvex::setUnitRoutines(
    std::function<void()> setUnitLabels,
    std::function<void(int, int, const QString&)> convertStoredUnits) {
    m_setUnitLabels = std::move(setUnitLabels);
    m_convertStoredUnits = std::move(convertStoredUnits);
}

// Returns false when nothing, or an empty function, is registered under the command. "autobackup"
// is run only this way, since no action maps to it.
bool MDITilmarvex::runOpener(const QString& command) {
    const auto it = m_openers.constFind(command);
    if (it == m_openers.constEnd() || !*it) return false;
    (*it)();
    return true;
}

// Builds the window with the registered factory and hands it to OpenChildWindow under the tag;
// null when there is no factory.
ChildWindow* MDITilmarvex::openRegistered(const QString& command, const QString& tag) {
    const auto it = m_factories.constFind(command);
    if (it == m_factories.constEnd() || !*it) return nullptr;
    return OpenChildWindow(tag, (*it)());
}

// Readings and Graph need both an open Block window (needed to choose the block) and a registered
// factory.
void MDITilmarvex::updateBlockButtons() {
    const bool blocksOpen = FindChildWindow(QStringLiteral("Block")) != nullptr;
    m_actions.value(QStringLiteral("tbrreadings"))
        ->setEnabled(blocksOpen && m_factories.contains(QStringLiteral("readings")));
    m_actions.value(QStringLiteral("tbrgraph"))
        ->setEnabled(blocksOpen && m_factories.contains(QStringLiteral("graph")));
}

// ---- database -----------------------------------------------------------

bool MDITilmarvex::DatabaseSettings() {
    // Makes sure the one-time load has run even when this is the first call.
    MDIForm_Load();
    EnsureProgramFolders();
    // This copy holds the program folder's lock (a second copy ended before
    // this): what an interrupted import, merge or backup left behind goes.
    RemoveInterruptedLeftovers(ProgramFolder());
    // Filled only when the template could not be copied; it is shown only if the season choice
    // then finds the template missing.
    QString templateProblem;
    EnsureTemplateInProgramFolder(&templateProblem);
    // The season file is chosen for today's date from the program folder.
    const SeasonChoice choice = ChooseSeasonDatabase(ProgramFolder(), Today());
    // What lay beside the new season file's name and belonged to no file
    // there is kept: the user is told where, and whose it is.
    // So is what a run stopped before its notice (a kill, a power cut) had
    // set aside.
    ShowUnnamedSetAsideNotice(ProgramTitle());
    // A template that could not be copied is not missing: the copy's
    // reason is the one to mend.
    if (choice.outcome == SeasonChoice::Outcome::TemplateMissing && !templateProblem.isEmpty()) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(), templateProblem);
        return false;
    }
    // A missing template with no copy problem behind it gets this fixed message.
    if (choice.outcome == SeasonChoice::Outcome::TemplateMissing) {
        ShowUserMessage(
            MessageIcon::Critical, ProgramTitle(),
            QStringLiteral("Could not locate the default database file! (TilmDefDB.mdb)"));
        return false;
    }
    // Without a season file the program cannot go on: the message says why
    // and what to do before the next start.
    if (choice.outcome == SeasonChoice::Outcome::CreateFailed) {
        // Text 1798 takes the path; the reason the file could not be made follows on its own line.
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(),
                        LoadText(1798).arg(choice.path) + QLatin1Char('\n') + choice.problem);
        return false;
    }
    // A file that cannot be made current ends start-up with text 1799 and the error.
    try {
        MakeDatabaseCurrent(choice.path);
    } catch (const DbError& e) {
        QMessageBox::critical(this, ProgramTitle(),
                              LoadText(1799).arg(choice.path) + QLatin1Char('\n') + e.message());
        return false;
    }
    // The registry is reset only after the new database is current.
    showDatabasePanel();
    ResetFormRegistry();
    return true;
}

void MDITilmarvex::mnuOtherDb_Click(int index) {
    QString target;
    // Index 0 browses; a cancelled dialog leaves the open database as it is.
    if (index == 0) {
        target = QFileDialog::getOpenFileName(this, QString(), ProgramFolder(),
                                              QStringLiteral("Microsoft Access (*.mdb)"));
        if (target.isEmpty()) return;
    } else {
        const QStringList names = RecentDatabaseList();
        // The list is read again at click time; an index past its end (a file removed since the
        // menu was built) does nothing.
        if (index - 1 >= names.size()) return;
        target = ProgramFolder() + QLatin1Char('/') + names[index - 1];
    }
    OpenOtherDatabase(target);
}

// Closes every child window and the connection, then opens the new file. If that fails, it reopens
// the file that was open before, with a second message should that fail too. The panel shows
// whatever path is active at the end. Returns true only when the new file opened.
bool MDITilmarvex::OpenOtherDatabase(const QString& path) {
    const QString previous = ActiveDatabasePath();
    UnloadAllChildWindows();
    // With the Block window gone, Readings and Graph are disabled again.
    updateBlockButtons();
    CloseDatabaseConnection();
    try {
        MakeDatabaseCurrent(path);
        showDatabasePanel();
        return true;
    } catch (const DbError& e) {
        QMessageBox::critical(this, ApplicationTitle(),
                              LoadText(1799).arg(path) + QLatin1Char('\n') + e.message());
    }
    // Back to the database that was open before.
    try {
        MakeDatabaseCurrent(previous);
    } catch (const DbError& e) {
        QMessageBox::critical(this, ApplicationTitle(),
                              LoadText(1799).arg(previous) + QLatin1Char('\n') + e.message());
    }
    showDatabasePanel();
    return false;
}

void MDITilmarvex::closeDatabase() {
    // Runs once. Settings-table values are saved only when a connection is open, and a save error
    // is dropped so that closing and compacting still happen.
    if (m_closed) return;
    m_closed = true;
    if (IsDatabaseConnectionOpen()) {
        try {
            SaveSettingsTableValues(DbConnection());
        } catch (const DbError&) {
        }
    }
    CloseDatabaseConnection();
    // The active file is compacted after the connection is closed, with progress shown.
    if (!ActiveDatabasePath().isEmpty()) CompactDatabaseShowingProgress(ActiveDatabasePath());
}

void MDITilmarvex::closeEvent(QCloseEvent* event) {
    // Child windows close first and do their own closing work.
    UnloadAllChildWindows();
    const bool wasClosed = m_closed;
    closeDatabase();
    // The backup runs only on the first close, not when Exit was chosen (m_exiting), only when
    // Auto backup is checked, and only if an "autobackup" opener is registered. By then the
    // database is already closed and compacted.
    if (!wasClosed && !m_exiting && m_actions.value(QStringLiteral("mnuAutoBackup"))->isChecked())
        runOpener(QStringLiteral("autobackup"));
    // The close is always accepted.
    event->accept();
}

void MDITilmarvex::mnuExit_Click() {
    // Marks this close as an exit, which closeEvent uses to skip the automatic backup.
    m_exiting = true;
    close();
}

// ---- Settings, Info, Help -----------------------------------------------

void MDITilmarvex::mnuAutoBackup_Click() {
    // The action has toggled its mark already.
    SaveSetting(SettingsRoot::AppTitle, kSettings, QStringLiteral("AutoBackup"),
                BoolSettingText(m_actions.value(QStringLiteral("mnuAutoBackup"))->isChecked()));
}

// Saves the new program units, then reads the units the database records in its Metric row. It
// closes the windows and the connection, converts the stored values, resets the labels and reopens
// the connection. A failed conversion puts the previous program units and marks back.
void MDITilmarvex::mnuDBUnit_Click(int index) {
    const QString previousUnits = appSetting(QStringLiteral("PCMetric"));
    for (int i = 0; i < 2; ++i)
        m_actions.value(QStringLiteral("mnuDBUnit%1").arg(i))->setChecked(i == index);
    SaveSetting(SettingsRoot::AppTitle, kSettings, QStringLiteral("PCMetric"),
                QString::number(index));
    // Read back from the stored setting, so the flag passed on is exactly what was saved.
    const int programFlag = SettingToInt(appSetting(QStringLiteral("PCMetric")));
    int databaseFlag = programFlag;
    if (IsDatabaseConnectionOpen()) {
        try {
            // The program flag is the default, so a file with no Metric row, or a read that fails,
            // counts as already being in the program units.
            databaseFlag = SettingToInt(ReadSettingsRow(DbConnection(), QStringLiteral("Metric"),
                                                        QString::number(programFlag)));
        } catch (const DbError&) {
        }
    }
    UnloadAllChildWindows();
    updateBlockButtons();
    // The converter gets only the file path. The connection closes first and reopens below whether
    // or not the conversion worked.
    CloseDatabaseConnection();
    if (m_convertStoredUnits) {
        try {
            m_convertStoredUnits(programFlag, databaseFlag, ActiveDatabasePath());
        } catch (const std::exception& e) {
            // The file keeps its values and its units; the program units go
            // back to what they were, so labels and stored values agree.
            SaveSetting(SettingsRoot::AppTitle, kSettings, QStringLiteral("PCMetric"),
                        previousUnits);
            const int restored = SettingToInt(previousUnits);
            for (int i = 0; i < 2; ++i)
                m_actions.value(QStringLiteral("mnuDBUnit%1").arg(i))->setChecked(i == restored);
            ShowUserMessage(MessageIcon::Critical, ApplicationTitle(),
                            QStringLiteral("Convert did not work!") + QString::fromUtf8(e.what()));
        }
    }
    // Labels follow whichever units stand after a conversion or a restore.
    if (m_setUnitLabels) m_setUnitLabels();
    try {
        OpenDatabaseConnection();
    } catch (const DbError& e) {
        ShowUserMessage(MessageIcon::Critical, ApplicationTitle(),
                        LoadText(1799).arg(ActiveDatabasePath()) + QLatin1Char('\n') + e.message());
    }
}

QString MDITilmarvex::inputBox(const QString& prompt, const QString& title, const QString& proposed,
                               const std::function<QString(const QString&)>& check) {
    // Without a registered prompt hook the checked dialog does the asking.
    if (!m_inputBox) return AskCheckedText(this, title, prompt, proposed, check);
    QString answer = m_inputBox(prompt, title, proposed);
    // With a hook: while the answer is not null and the check returns a refusal, the refusal is
    // shown and the question is asked again, proposing the rejected answer. A null answer
    // (cancelled) ends the loop and is returned as it is.
    for (QString refusal; !answer.isNull() && !(refusal = check(answer)).isEmpty();) {
        ShowUserMessage(MessageIcon::Warning, title, refusal);
        answer = m_inputBox(prompt, title, answer);
    }
    return answer;
}

void MDITilmarvex::mnuDefDaysBack_Click() {
    const NumberAnswer a =
        ParseNumberAnswer(inputBox(LoadText(618), LoadText(619), QString::number(DaysBack),
                                   NumberAnswerCheck(LoadText(618), DaysBackLimits())),
                          DaysBackLimits());
    // DaysBack changes only when the answer is a number within DaysBackLimits.
    if (a.outcome == NumberAnswer::Outcome::Set) DaysBack = qint16(a.value);
}

void MDITilmarvex::mnuBattWarning_Click() {
    // The stored value is read as a real number under the Product root and formatted back to text,
    // to be proposed in the prompt.
    const QString current = RealSettingText(SettingToReal(
        GetSetting(SettingsRoot::Product, kSettings, QStringLiteral("MinBattWarning"))));
    const NumberAnswer a =
        ParseNumberAnswer(inputBox(LoadText(616), LoadText(617), current,
                                   NumberAnswerCheck(LoadText(616), BatteryLimits())),
                          BatteryLimits());
    // A valid answer is saved in the same text form under the Product root.
    if (a.outcome == NumberAnswer::Outcome::Set)
        SaveSetting(SettingsRoot::Product, kSettings, QStringLiteral("MinBattWarning"),
                    RealSettingText(a.value));
}

void MDITilmarvex::mnuFilterSel_Click(int index) {
    // The two filter entries act as a pair: exactly the chosen index is checked, and that index is
    // stored.
    for (int i = 0; i < 2; ++i)
        m_actions.value(QStringLiteral("mnuFilterSel%1").arg(i))->setChecked(i == index);
    SaveSetting(SettingsRoot::AppTitle, kSettings, QStringLiteral("Filter"),
                QString::number(index));
}

void MDITilmarvex::mnulanquage_Click() {
    LanguageSelect::ShowDialog(false, this);
    // The language dialog can run other work, so the Readings and Graph buttons are rechecked
    // afterwards.
    updateBlockButtons();
}

void MDITilmarvex::mnuInfoActiveDB_Click() {
    ShowUserMessage(MessageIcon::Information, QStringLiteral("Active Database is:"),
                    ActiveDatabasePath());
}

void MDITilmarvex::mnuUserDetails_Click() {
    ShowUserDetailsDialog(this);
}

void MDITilmarvex::mnuAbout_Click() {
    frmAbout about(this);
    about.exec();
}

void MDITilmarvex::OpenHelpDocument(const QString& command) {
    // An empty path, or a document that is not on disk, opens nothing.
    const QString path = HelpDocumentPath(command);
    // A missing document shows nothing (no viewer's error box either).
    if (!path.isEmpty() && QFileInfo::exists(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void MDITilmarvex::mnuExportMailBackup_Click() {
    runOpener(QStringLiteral("mail"));
}

namespace {
// The active child window when it copies on the popup's command: a readings
// window (its selected readings) or a graph window (its chart as a picture).
ChildWindow* activeCopyWindow(QMdiArea* area) {
    // Tags starting with 'R' are readings windows, so "R12" qualifies but "Report" does not. Tags
    // starting with 'G', such as "G12", are graph windows. Any other window, or none, gives null.
    QMdiSubWindow* sub = area->activeSubWindow();
    if (!sub) return nullptr;
    auto* w = qobject_cast<ChildWindow*>(sub->widget());
    if (!w) return nullptr;
    const QString tag = w->tag();
    const bool readings = tag.startsWith(QLatin1Char('R')) && tag != QLatin1String("Report");
    return readings || tag.startsWith(QLatin1Char('G')) ? w : nullptr;
}
}  // namespace

bool MDITilmarvex::MDIForm_MouseUp(Qt::MouseButton button, const QPoint& globalPos) {
    // Returns true only when the popup was opened: a right-button release while a readings or
    // graph window is active.
    if (button != Qt::RightButton || !activeCopyWindow(m_mdi)) return false;
    m_mnuRightMouse->popup(globalPos);
    return true;
}

void MDITilmarvex::mnuRightMouseCopy_Click() {
    // The copy is called by name. If the active window has no invokable mnuCopy_Click, nothing is
    // copied.
    if (ChildWindow* w = activeCopyWindow(m_mdi)) QMetaObject::invokeMethod(w, "mnuCopy_Click");
}

bool MDITilmarvex::eventFilter(QObject* watched, QEvent* e) {
    // The release is only watched, never consumed; it still goes on to the base class.
    if (m_mdi && watched == m_mdi->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        MDIForm_MouseUp(me->button(), me->globalPosition().toPoint());
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---- toolbar ------------------------------------------------------------

void MDITilmarvex::refreshBaseRepeatFlags() {
    // Both repeat flags are read again on each toolbar click, so rfChoice works with the stored
    // settings of the moment.
    BaseRepeatFlag = qint16(SettingToInt(appSetting(QStringLiteral("BaseRepeat"))));
    BaseRepeatRanchFlag = qint16(SettingToInt(appSetting(QStringLiteral("BaseRepeatRanch"))));
}

void MDITilmarvex::Toolbar1_ButtonClick(const QString& key) {
    refreshBaseRepeatFlags();
    if (key == QLatin1String("setup") || key == QLatin1String("cultivar")) {
        runOpener(key);
    } else if (key == QLatin1String("report")) {
        openRegistered(key, QStringLiteral("Report"));
    } else if (key == QLatin1String("esupport")) {
        mnuExportMailBackup_Click();
    } else if (key == QLatin1String("prec")) {
        openRegistered(key, QStringLiteral("Percep"));
    } else if (key == QLatin1String("download")) {
        // The download button repeats the last device chosen. Before any choice it asks the user
        // to pick a device from the menu.
        if (LastDownloadDevice.isEmpty()) {
            ShowUserMessage(
                MessageIcon::Information, ApplicationTitle(),
                QStringLiteral(
                    "Please Select and Action from the dropdown menu next to the picture!"));
        } else {
            OpenDownloadDevice(LastDownloadDevice);
        }
    } else if (key == QLatin1String("block")) {
        // UniqueConnection keeps repeated Block clicks on the same window from adding duplicate
        // connections.
        if (ChildWindow* w = openRegistered(key, QStringLiteral("Block"))) {
            // Once the window is gone from the registry, Readings and
            // Graphs are disabled again.
            connect(w, &QObject::destroyed, this, &MDITilmarvex::blocksWindowDestroyed,
                    Qt::UniqueConnection);
        }
        // Quick graph is taken from its stored text each time the blocks window is opened, and the
        // panel follows it.
        QuickGraphOn = SettingToBool(QuickGraphText);
        ShowQuickGraphState();
        updateBlockButtons();
    } else if (key == QLatin1String("readings")) {
        int id = 0;
        if (!selectedBlockId(&id)) {
            ShowUserMessage(MessageIcon::Warning, QStringLiteral("No block selected"),
                            QStringLiteral("Please select a block first!"));
            return;
        }
        // The tag carries the block id: block 7 gives "R7". The new window is then set up.
        if (ChildWindow* w = openRegistered(key, QStringLiteral("R%1").arg(id))) w->SetupForm();
    } else if (key == QLatin1String("graph")) {
        OpenGraph();
    } else {
        ShowUserMessage(MessageIcon::Critical, QStringLiteral("Error Message"),
                        QStringLiteral("Button Error"));
    }
}

void MDITilmarvex::Toolbar1_ButtonMenuClick(const QString& key) {
    refreshBaseRepeatFlags();
    if (IsDownloadDeviceKey(key)) {
        OpenDownloadDevice(key);
    } else if (key == QLatin1String("qgON") || key == QLatin1String("qgOFF")) {
        // On is true only for qgON; the choice is stored, then shown in the panel.
        QuickGraphOn = key == QLatin1String("qgON");
        SaveQuickGraphSetting();
        ShowQuickGraphState();
    } else {
        ShowUserMessage(MessageIcon::Critical, QStringLiteral("Error Message"),
                        QStringLiteral("Button Error"));
    }
}

void MDITilmarvex::blocksWindowDestroyed() {
    // Deferred to the event loop so the check runs once the destroyed window has left the
    // registry; run at once, it could still find that window.
    QTimer::singleShot(0, this, &MDITilmarvex::updateBlockButtons);
}

bool MDITilmarvex::selectedBlockId(int* id) const {
    ChildWindow* blocks = FindChildWindow(QStringLiteral("Block"));
    if (!blocks) return false;
    auto* list = blocks->findChild<QAbstractItemView*>(QStringLiteral("lstBlock"));
    // An id is given only when the list has a current row and that row is also selected.
    if (!list || !list->currentIndex().isValid() || !list->selectionModel() ||
        !list->selectionModel()->isSelected(list->currentIndex()))
        return false;
    bool ok = false;
    *id = list->currentIndex().data(Qt::UserRole).toInt(&ok);
    return ok;
}

void MDITilmarvex::OpenGraph() {
    int id = 0;
    if (!selectedBlockId(&id)) {
        ShowUserMessage(MessageIcon::Warning, QStringLiteral("No block selected"),
                        QStringLiteral("Please select a block first!"));
        return;
    }
    OpenGraphOfBlock(id);
}

void MDITilmarvex::OpenGraphOfBlock(qint64 id) {
    // The viewport size is turned into twips using the window's logical DPI, and
    // AreaLargeEnoughForGraphs decides whether a graph may open.
    const QSize area = m_mdi->viewport()->size();
    if (!AreaLargeEnoughForGraphs(PixelsToTwips(area.width(), logicalDpiX()),
                                  PixelsToTwips(area.height(), logicalDpiY()))) {
        ShowUserMessage(MessageIcon::None, ProgramTitle(),
                        QStringLiteral("Area to small for displaying graphs"));
        return;
    }
    // The graph window's tag is "G" plus the block id, set up once it is built.
    if (ChildWindow* w = openRegistered(QStringLiteral("graph"), QStringLiteral("G%1").arg(id)))
        w->SetupForm();
}

bool MDITilmarvex::AutoDownloadWindowOpen(const QString& title) {
    bool open = false;
    // Both checks always run, so both messages can appear; the result is true if either automatic
    // download window is open.
    if (ChildWindowIndex(QStringLiteral("RivaRFAuto")) != -1) {
        ShowUserMessage(MessageIcon::Critical, QStringLiteral("Cannot open ") + title,
                        AutoDownloadRefusalText(title, false));
        open = true;
    }
    if (ChildWindowIndex(QStringLiteral("RanchSystemAuto")) != -1) {
        ShowUserMessage(MessageIcon::Critical, QStringLiteral("Cannot open ") + title,
                        AutoDownloadRefusalText(title, true));
        open = true;
    }
    return open;
}

void MDITilmarvex::rfChoice(const QString& window, const QString& autoFactory,
                            const QString& autoTag, bool ranch) {
    // A reference to the global flag, so a change the opener makes is seen by the second test.
    // Flag 0 opens the manual window; if that window sets the flag to 1, the automatic window
    // opens straight after. Flag 1 opens the automatic window directly; any other value opens
    // nothing.
    qint16& flag = ranch ? BaseRepeatRanchFlag : BaseRepeatFlag;
    if (flag == 0) {
        runOpener(window);  // the window may switch the flag to 1 and close
    }
    if (flag == 1) openRegistered(autoFactory, autoTag);
}

void MDITilmarvex::OpenDownloadDevice(const QString& key) {
    if (!IsDownloadDeviceKey(key)) return;
    // Every device except ftp is refused while an automatic download window is open.
    if (key != QLatin1String("ftp") && AutoDownloadWindowOpen(DownloadDeviceTitle(key))) return;
    // Stored before opening, so a plain click on the download button repeats this device.
    LastDownloadDevice = key;
    // zyvosonde takes the same path as rivarf, with the same automatic window and the non-ranch
    // repeat flag.
    if (key == QLatin1String("rivarf") || key == QLatin1String("zyvosonde")) {
        rfChoice(QStringLiteral("rivarf"), QStringLiteral("rivarfauto"),
                 QStringLiteral("RivaRFAuto"), false);
    } else if (key == QLatin1String("ranch")) {
        rfChoice(QStringLiteral("ranch"), QStringLiteral("ranchauto"),
                 QStringLiteral("RanchSystemAuto"), true);
    } else {
        runOpener(key);
    }
}

}  // namespace tilm
