#pragma once

#include <QDateTime>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>

class QMdiArea;

namespace tilm {

// The program's main window: the MDI area with the child windows, menus and
// the status bar.
class MDITilmarvex : public QMainWindow {
    Q_OBJECT
public:
    explicit MDITilmarvex(QWidget* parent = nullptr);
    ~MDITilmarvex() override;

    // Prepares the folders, chooses or creates the season database and makes
    // it current. Returns false when the program cannot go on (the user has
    // been told why).
    bool DatabaseSettings();

    QMdiArea* mdiArea() const { return m_mdi; }
    // Status bar panel 1 to 5.
    QLabel* statusPanel(int number) const;
    void ShowQuickGraphState();

    // File > Database > Open Other Database: entry 0 browses, entries 1 and up
    // are the database files of the program folder.
    void mnuOtherDb_Click(int index);
    // Opens path as the active database; on failure the previous one is
    // opened again. Returns true when path became active.
    bool OpenOtherDatabase(const QString& path);
    QStringList RecentDatabaseList() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void refreshOtherDbMenu();
    void showDatabasePanel();
    void closeDatabase();

    QMdiArea* m_mdi = nullptr;
    QLabel* m_panels[5] = {};
    QMenu* m_mnuOtherDb = nullptr;
    bool m_closed = false;
};

}  // namespace tilm
