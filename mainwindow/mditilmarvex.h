#pragma once

#include <QDateTime>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <functional>

class QMdiArea;
class QToolBar;
class QToolButton;

namespace tilm {

class ChildWindow;

// The program's main window: the MDI area with the child windows, the menu
// bar, the toolbar and the status bar.
//
// Windows built elsewhere are wired in through two registration points; until
// then their menu entries and buttons stay disabled.
//  - setWindowOpener(command, opener) for modal windows and plain commands:
//    "setup" (Probe Setup, toolbar Setup), "cultivar", "graphsetup",
//    "export" (Export Backup), "import" (Import Backup), "mail" (Send e-Mail
//    Backup, toolbar e-Support), "print", "autobackup" (the backup made on
//    closing while Auto Backup is marked; enables nothing), and the download
//    devices "zyvo", "riva", "probec", "ftp", "rivarf" (the RF window, also
//    for "zyvosonde"), "ranch".
//  - setChildWindowFactory(command, factory) for registered child windows:
//    "block", "readings" (tag "R<id>"), "graph" (tag "G<id>"), "prec",
//    "report", "rivarfauto", "ranchauto". The main window registers the new
//    window under its tag and calls SetupForm where the command asks for it.
class MDITilmarvex : public QMainWindow {
    Q_OBJECT
  public:
    explicit MDITilmarvex(QWidget* parent = nullptr);
    ~MDITilmarvex() override;

    // The loading work that needs the settings: the decimal symbol, the
    // program units saved on a first run and the unit labels. Runs once.
    void MDIForm_Load();
    // Runs whenever the window becomes active: caption, check marks, toolbar
    // and the recent-database list.
    void MDIForm_Activate();
    // Sets every translated caption (also after a language change).
    void ApplyCaptions();

    // Prepares the folders, chooses or creates the season database and makes
    // it current. Returns false when the program cannot go on (the user has
    // been told why).
    bool DatabaseSettings();

    QMdiArea* mdiArea() const { return m_mdi; }
    QToolBar* toolbar() const { return m_toolbar; }
    // Status bar panel 1 to 7.
    QLabel* statusPanel(int number) const;
    void ShowQuickGraphState();
    // A menu command or toolbar button by its object name ("mnuExit",
    // "mnuDBUnit1", "tbrdownload" ...).
    QAction* action(const QString& name) const;

    // Registration points for windows built elsewhere (see above).
    void setWindowOpener(const QString& command, std::function<void()> opener);
    void setChildWindowFactory(const QString& command, std::function<ChildWindow*()> factory);
    // The unit routines: labels after a unit change, and the conversion of
    // the stored values (program flag, database flag, path).
    void setUnitRoutines(std::function<void()> setUnitLabels,
                         std::function<void(int, int, const QString&)> convertStoredUnits);
    // The input box of the Settings commands; returns a null text on Cancel.
    // A refused answer keeps the box open: the box is asked again with the
    // answer as it was typed.
    using InputBox = std::function<QString(const QString& prompt, const QString& title,
                                           const QString& proposed)>;
    void setInputBox(InputBox box) { m_inputBox = std::move(box); }

    // File > Database > Open Other Database: entry 0 browses, entries 1 and up
    // are the database files of the program folder.
    void mnuOtherDb_Click(int index);
    // Opens path as the active database; on failure the previous one is
    // opened again. Returns true when path became active.
    bool OpenOtherDatabase(const QString& path);
    QStringList RecentDatabaseList() const;

    // Menu commands.
    void mnuAutoBackup_Click();
    void mnuDBUnit_Click(int index);
    void mnuDefDaysBack_Click();
    void mnuBattWarning_Click();
    void mnuFilterSel_Click(int index);
    void mnulanquage_Click();
    void mnuInfoActiveDB_Click();
    void mnuUserDetails_Click();
    void mnuAbout_Click();
    void OpenHelpDocument(const QString& command);
    void mnuExportMailBackup_Click();
    void mnuRightMouseCopy_Click();
    // Right-button release over the frame or a readings grid: the copy popup
    // while a readings or graph window is active. Returns true when it popped up.
    bool MDIForm_MouseUp(Qt::MouseButton button, const QPoint& globalPos);
    // File > Exit: child windows close as usual, the database is saved,
    // closed and compacted, and no automatic backup is made.
    void mnuExit_Click();

    // Toolbar.
    void Toolbar1_ButtonClick(const QString& key);
    void Toolbar1_ButtonMenuClick(const QString& key);
    void OpenGraph();
    // Opens (or brings to the front) the graph window of a block.
    void OpenGraphOfBlock(qint64 blockId);
    bool AutoDownloadWindowOpen(const QString& title);
    void OpenDownloadDevice(const QString& key);
    // Enables Readings and Graphs while the blocks window is open.
    void updateBlockButtons();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private slots:
    void blocksWindowDestroyed();

  private:
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void refreshOtherDbMenu();
    void refreshWindowMenu();
    void showDatabasePanel();
    void closeDatabase();
    void updateClock();
    QAction* addCommand(QMenu* menu, const QString& name, const QString& text,
                        std::function<void()> handler);
    void setCommandEnabled(const QString& command, bool enabled);
    bool runOpener(const QString& command);
    ChildWindow* openRegistered(const QString& command, const QString& tag);
    // The block selected in the blocks window; false when none is.
    bool selectedBlockId(int* id) const;
    void refreshBaseRepeatFlags();
    void rfChoice(const QString& window, const QString& autoFactory, const QString& autoTag,
                  bool ranch);
    // Asks until the answer passes check (the refusal message, empty when the
    // answer is taken) or the user cancels.
    QString inputBox(const QString& prompt, const QString& title, const QString& proposed,
                     const std::function<QString(const QString&)>& check);

    QMdiArea* m_mdi = nullptr;
    QToolBar* m_toolbar = nullptr;
    QLabel* m_panels[7] = {};
    QMenu* m_mnuOtherDb = nullptr;
    QMenu* m_mnuWindow = nullptr;
    QMenu* m_mnuRightMouse = nullptr;
    QMenu* m_downloadMenu = nullptr;
    QMenu* m_graphMenu = nullptr;
    QToolButton* m_downloadButton = nullptr;
    QHash<QString, QAction*> m_actions;
    QHash<QString, std::function<void()>> m_openers;
    QHash<QString, std::function<ChildWindow*()>> m_factories;
    std::function<void()> m_setUnitLabels;
    std::function<void(int, int, const QString&)> m_convertStoredUnits;
    InputBox m_inputBox;
    bool m_loaded = false;
    bool m_closed = false;
    bool m_exiting = false;
};

}  // namespace tilm
