#pragma once

// The season's rain and irrigation table: one row per day of the season, one
// column per block, and the totals of a chosen period.

#include <QDate>

#include "childwindow.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;

namespace tilm {

class PercepDaysModel;
class frmEditPrec;

class frmPrec : public ChildWindow {
    Q_OBJECT
  public:
    explicit frmPrec(QWidget* parent = nullptr);

    void Form_Load() override;
    void Form_Unload() override;
    // Sets the season and both pickers, fills the day grid and the totals.
    void SetupForm() override;
    void ApplyCaptions();

    void LoadPrecGrid();
    void LoadPrecTotals();
    void EditSelectedDay();
    void cmdReload_Click();
    void cmdAddEdit_Click();

    PercepDaysModel* model() const { return m_model; }

    QDate SeasonFirst, SeasonLast;

    QTableView* msfDataGrid = nullptr;
    QPushButton* cmdAddEdit = nullptr;
    QGroupBox* frmTotals = nullptr;
    QLabel* Label1 = nullptr;
    QDateEdit* dtpPrecFrom = nullptr;
    QLabel* Label2 = nullptr;
    QDateEdit* dtpPrecTo = nullptr;
    QPushButton* cmdReload = nullptr;
    QTableWidget* msfSumGrid = nullptr;

  protected:
    // Shows the day editor modally.
    virtual void showEditor(frmEditPrec& editor);
    void showEvent(QShowEvent* event) override;

  private:
    int twips(int t) const;
    int blockColumnWidth(const QString& heading) const;

    PercepDaysModel* m_model = nullptr;
    frmEditPrec* m_editor = nullptr;
    bool m_placed = false;
};

// Opens the season table under "Percep" (or brings it forward).
void OpenSeasonTable();

}  // namespace tilm
