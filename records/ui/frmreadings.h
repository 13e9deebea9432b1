#pragma once

// The readings browser of one block: one profile at a time, a period of whole
// days ending on a chosen date, battery and old-data warnings, and the grid
// of readings with edit, delete and copy.

#include <QDate>
#include <array>
#include <functional>
#include <optional>

#include "childwindow.h"
#include "readings.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;

namespace tilm {

class ReadingsModel;
class frmEditReading;

class frmReadings : public ChildWindow {
    Q_OBJECT
  public:
    explicit frmReadings(QWidget* parent = nullptr);
    ~frmReadings() override;

    void Form_Load() override;
    void Form_Unload() override;
    // Starts over for the block named by the tag ("R" and the Block_ID).
    void SetupForm() override;
    void ApplyCaptions();

    // Copies the header and the selected rows to the clipboard.
    Q_INVOKABLE void mnuCopy_Click();

    void optProfile_Click(int index);
    void optDaysBack_Click(int index);
    void cmdReload_Click();
    void cmdLeft_Click();
    void cmdRight_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdCopy_Click();

    void LoadReadings(qint64 profileId);
    void EditSelectedReading(qint64 profileId);
    void DeleteSelectedReadings(qint64 profileId);
    // The Profile_ID of the first chosen profile option.
    std::optional<qint64> chosenProfile() const;
    // The grid rows the commands work on (first <= last); none without a current row.
    std::optional<std::pair<int, int>> selectedRows() const;

    ReadingsModel* model() const { return m_model; }

    // Window state.
    qint64 BlockId = 0;
    QDate DateTo, DateFrom;
    int WindowDays = 7;
    ReadingDateBounds Bounds;  // FirstReadingDate and LastReadingDate
    bool SettingUp = false;

    // Controls.
    QGroupBox* Frame2 = nullptr;
    std::array<QRadioButton*, 3> optProfile{};
    QDateEdit* dtpTo = nullptr;
    QPushButton* cmdReload = nullptr;
    QPushButton* cmdLeft = nullptr;
    QPushButton* cmdRight = nullptr;
    QGroupBox* frameDaysBack = nullptr;
    std::array<QRadioButton*, 4> optDaysBack{};
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdCopy = nullptr;
    QGroupBox* frmBattLevel = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* frmOldData = nullptr;
    QLabel* Label2 = nullptr;
    QTableView* msfDataGrid = nullptr;

  protected:
    // The confirmation of a delete; true for Yes.
    virtual bool confirmDelete();
    // The Custom period's input box; none after Cancel. The box stays open
    // on an answer that check refuses (check gives the message).
    virtual std::optional<QString> askCustomDays(
        const QString& prompt, const QString& title, const QString& defaultAnswer,
        const std::function<QString(const QString&)>& check);
    // Shows the reading editor modally.
    virtual void showEditor(frmEditReading& editor);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void setPeriodEnd(const QDate& date);
    void reloadChosenProfile();
    void clearGrid();
    int twips(int t) const;
    // Widens the settings column to its captions (never below its design).
    void fitLeftColumn();

    ReadingsModel* m_model = nullptr;
    QWidget* m_leftColumn = nullptr;
    frmEditReading* m_editor = nullptr;
    QMenu* m_popup = nullptr;
    bool m_placed = false;
};

// Opens (or brings forward) the readings window of a block and sets it up.
void OpenReadingsWindow(qint64 blockId);

}  // namespace tilm
