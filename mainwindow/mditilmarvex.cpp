#include "mditilmarvex.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

#include "clock.h"
#include "dbsettings.h"
#include "formregistry.h"
#include "moddb.h"
#include "programfolder.h"
#include "season.h"
#include "mlstrings.h"
#include "usersettings.h"

namespace tilm {

MDITilmarvex::MDITilmarvex(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MDITilmarvex"));
    setWindowTitle(ProgramTitle());
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    setCentralWidget(m_mdi);
    SetFormRegistryArea(m_mdi);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(bar);
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        bar->addPermanentWidget(m_panels[i], i == 3 ? 1 : 0);
    }
    m_panels[4]->setText(QuickGraphStateText());
    m_panels[4]->setEnabled(false);
    buildMenus();
}

MDITilmarvex::~MDITilmarvex() { SetFormRegistryArea(nullptr); }

QLabel* MDITilmarvex::statusPanel(int number) const {
    return number >= 1 && number <= 5 ? m_panels[number - 1] : nullptr;
}

void MDITilmarvex::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QMenu* database = file->addMenu(QStringLiteral("&Database"));
    database->setObjectName(QStringLiteral("mnuDatabase"));
    m_mnuOtherDb = database->addMenu(QStringLiteral("&Open Other Database"));
    m_mnuOtherDb->setObjectName(QStringLiteral("mnuOtherDb"));
    connect(m_mnuOtherDb, &QMenu::aboutToShow, this, &MDITilmarvex::refreshOtherDbMenu);
    refreshOtherDbMenu();
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

QStringList MDITilmarvex::RecentDatabaseList() const {
    QStringList names;
    for (const SeasonFileEntry& e : ListFolderFiles(ProgramFolder()))
        if (e.name.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive) &&
            e.name.compare(QLatin1String("TilmDefDB.mdb"), Qt::CaseInsensitive) != 0)
            names << e.name;
    return names;
}

void MDITilmarvex::refreshOtherDbMenu() {
    m_mnuOtherDb->clear();
    QAction* browse = m_mnuOtherDb->addAction(LoadText(74).isEmpty() ? QStringLiteral("(Browse...)")
                                                                     : LoadText(74));
    connect(browse, &QAction::triggered, this, [this] { mnuOtherDb_Click(0); });
    const QStringList names = RecentDatabaseList();
    for (int i = 0; i < names.size(); ++i) {
        QAction* a = m_mnuOtherDb->addAction(names[i]);
        connect(a, &QAction::triggered, this, [this, i] { mnuOtherDb_Click(i + 1); });
    }
}

void MDITilmarvex::showDatabasePanel() {
    m_panels[3]->setText(QStringLiteral("  %1  ").arg(ActiveDatabasePath()));
}

void MDITilmarvex::ShowQuickGraphState() {
    m_panels[4]->setEnabled(QuickGraphOn);
    m_panels[4]->setText(QuickGraphStateText());
}

bool MDITilmarvex::DatabaseSettings() {
    EnsureProgramFolders();
    EnsureTemplateInProgramFolder();
    const SeasonChoice choice = ChooseSeasonDatabase(ProgramFolder(), Today());
    if (choice.outcome == SeasonChoice::Outcome::TemplateMissing) {
        QMessageBox::critical(this, ProgramTitle(),
                              QStringLiteral("Could not locate the default database file! (TilmDefDB.mdb)"));
        return false;
    }
    if (choice.outcome == SeasonChoice::Outcome::CreateFailed) {
        QMessageBox::critical(this, ProgramTitle(),
                              QStringLiteral("Could not create the season database %1.").arg(choice.path));
        return false;
    }
    try {
        MakeDatabaseCurrent(choice.path);
    } catch (const DbError& e) {
        QMessageBox::critical(this, ProgramTitle(),
                              QStringLiteral("Could not open the season database %1.\n%2")
                                  .arg(choice.path, e.message()));
        return false;
    }
    showDatabasePanel();
    ResetFormRegistry();
    return true;
}

void MDITilmarvex::mnuOtherDb_Click(int index) {
    QString target;
    if (index == 0) {
        target = QFileDialog::getOpenFileName(this, QString(), ProgramFolder(),
                                              QStringLiteral("Microsoft Access (*.mdb)"));
        if (target.isEmpty()) return;
    } else {
        const QStringList names = RecentDatabaseList();
        if (index - 1 >= names.size()) return;
        target = ProgramFolder() + QLatin1Char('/') + names[index - 1];
    }
    OpenOtherDatabase(target);
}

bool MDITilmarvex::OpenOtherDatabase(const QString& path) {
    const QString previous = ActiveDatabasePath();
    UnloadAllChildWindows();
    CloseDatabaseConnection();
    try {
        MakeDatabaseCurrent(path);
        showDatabasePanel();
        return true;
    } catch (const DbError& e) {
        QMessageBox::critical(this, ApplicationTitle(),
                              QStringLiteral("Could not open the database %1.\n%2").arg(path, e.message()));
    }
    // Back to the database that was open before.
    try {
        MakeDatabaseCurrent(previous);
    } catch (const DbError& e) {
        QMessageBox::critical(this, ApplicationTitle(),
                              QStringLiteral("Could not open the database %1.\n%2").arg(previous, e.message()));
    }
    showDatabasePanel();
    return false;
}

void MDITilmarvex::closeDatabase() {
    if (m_closed) return;
    m_closed = true;
    if (IsDatabaseConnectionOpen()) {
        try {
            SaveSettingsTableValues(DbConnection());
        } catch (const DbError&) {
        }
    }
    CloseDatabaseConnection();
    if (!ActiveDatabasePath().isEmpty()) CompactDatabase(ActiveDatabasePath());
}

void MDITilmarvex::closeEvent(QCloseEvent* event) {
    UnloadAllChildWindows();
    closeDatabase();
    event->accept();
}

}  // namespace tilm
