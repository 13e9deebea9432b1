/*
 * Builds the shared test world and the table of window cases. WindowWorld sets the language,
 * installs the template through TestEnv, and creates, wires and maximises the main window. It then
 * opens the database and writes one block with two profiles, each holding a week of readings.
 * Finally it opens the blocks window, selects its first row and discards the messages shown so
 * far. The destructor undoes this in reverse. The case table is filled by AddWindowCases from
 * static initialisers, and WindowCases sorts it by name on each call.
 */
#include "windowcases.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QTime>
#include <algorithm>

#include "childwindow.h"
#include "formregistry.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "schema.h"
#include "sqlitedb.h"
#include "wiring.h"

namespace tilmtest {

using namespace tilm;

namespace {
// A function-local static is built on first use, so AddWindowCases works from static initialisers
// in other files whatever their order.
std::vector<WindowCase>& table() {
    static std::vector<WindowCase> cases;
    return cases;
}
}  // namespace

WindowWorld::WindowWorld(int languageId) {
    // The language is set first so that ApplyCaptions below uses it.
    SetCurrentLanguage(languageId);
    m_env.installTemplate();
    m_main = std::make_unique<MDITilmarvex>();
    WireMainWindow(*m_main);
    m_main->showMaximized();
    QCoreApplication::processEvents();
    // A failure of the database settings is recorded, but construction goes on.
    EXPECT_TRUE(m_main->DatabaseSettings());
    m_main->ApplyCaptions();

    SqliteDb& db = DbConnection();
    db.exec(QStringLiteral("INSERT INTO Block (Block_ID, Block_Desc, Cultivar_No, Irr_Reccom_ID) "
                           "VALUES (?1, 'North', 1, 1)"),
            {kBlockId});
    db.addColumn(QStringLiteral("Percep"), PercepColumnName(kBlockId), QStringLiteral("REAL"));
    for (qint64 profile : {kProfileA, kProfileB}) {
        db.exec(QStringLiteral("INSERT INTO Profile (Profile_ID, Hardware_ID, Irr_Reccom_Scale) "
                               "VALUES (?1, 1, 10)"),
                {profile});
        db.exec(QStringLiteral("INSERT INTO Block_Profile (Block_ID, Profile_ID) VALUES (?1, ?2)"),
                {kBlockId, profile});
        CreateReadingsTable(db, profile);
        // Dates are relative to today, so the readings cover the last seven days. Day runs from 6
        // to 0, so Depth_1 goes from 26 down to 20, oldest first.
        const QDate today = QDate::currentDate();
        for (int day = 6; day >= 0; --day) {
            db.exec(QStringLiteral("INSERT INTO %1 (Reading_Date, Reading_Time, Depth_1, Depth_2, "
                                   "Depth_3, Temp_1, Batt_Voltage, Rain_Gauge) "
                                   "VALUES (?1, '08:00:00', ?2, 30, 40, 15, 3.9, 0)")
                        .arg(ReadingsTableName(profile)),
                    {DbDate(today.addDays(-day)), 20 + day});
            // The first insert for kProfileA is day 6. The zero check keeps that ID for the later
            // rows.
            if (profile == kProfileA && m_firstReading == 0) m_firstReading = db.lastInsertId();
        }
    }
    // Selecting the first block gives windows that need a selected block one to work on.
    m_main->Toolbar1_ButtonClick(QStringLiteral("block"));
    if (ChildWindow* blocks = FindChildWindow(QStringLiteral("Block"))) {
        if (auto* list = blocks->findChild<QAbstractItemView*>(QStringLiteral("lstBlock"));
            list && list->model()->rowCount() > 0)
            list->setCurrentIndex(list->model()->index(0, 0));
    }
    // Messages raised during setup are discarded so that each test sees only its own.
    TakeShownMessages();
}

WindowWorld::~WindowWorld() {
    // Child windows are unloaded before the main window that holds them is closed.
    UnloadAllChildWindows();
    m_main->close();
    m_main.reset();
    TakeShownMessages();
    // The language is reset to the first supported one so that the next test starts from it.
    SetCurrentLanguage(SupportedLanguageIds().front());
}

int AddWindowCases(std::vector<WindowCase> cases) {
    for (WindowCase& c : cases) table().push_back(std::move(c));
    // The returned size exists only to give a static int something to be initialised with.
    return int(table().size());
}

const std::vector<WindowCase>& WindowCases() {
    // A stable sort keeps cases that share a name in the order they were added. Sorting on every
    // call covers cases added after an earlier call.
    std::stable_sort(table().begin(), table().end(),
                     [](const WindowCase& a, const WindowCase& b) { return a.name < b.name; });
    return table();
}

std::vector<QString> WindowCaseNames(bool childOnly) {
    std::vector<QString> names;
    for (const WindowCase& c : WindowCases())
        if (c.child || !childOnly) names.push_back(c.name);
    return names;
}

const WindowCase& WindowCaseNamed(const QString& name) {
    for (const WindowCase& c : WindowCases())
        if (c.name == name) return c;
    // An unknown name yields a default case: empty name, not a child, and an empty open function.
    static const WindowCase none;
    return none;
}

}  // namespace tilmtest
