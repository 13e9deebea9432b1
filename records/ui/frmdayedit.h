#pragma once

// The modal editor of one day of the season table: the day's rain and the
// irrigation of each block. Hidden, not closed, after Save and Cancel.

#include <QDate>
#include <QDialog>

#include "percep.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tilm {

class frmEditPrec : public QDialog {
    Q_OBJECT
  public:
    explicit frmEditPrec(QWidget* parent = nullptr);

    // Loads the day given as "yyyy/mm/dd".
    void SetupforEdit(const QString& dateText);
    void ApplyCaptions();
    void ClearPrecForm();
    void lstBlocks_Click();
    void txtIrr_Change();
    void cmdSave_Click();
    void cmdCancel_Click();

    QDate day() const { return m_day; }
    const std::vector<PercepBlockEntry>& entries() const { return m_entries; }

    QGroupBox* frmPercep = nullptr;
    QLabel* lblDate = nullptr;
    QLabel* txtDate = nullptr;
    QLabel* lblRain = nullptr;
    QLineEdit* txtRain = nullptr;
    QGroupBox* frmList = nullptr;
    QListWidget* lstBlocks = nullptr;
    QLabel* lblIrr = nullptr;
    QLabel* lblIrrHead = nullptr;
    QLineEdit* txtIrr = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;

  private:
    QDate m_day;
    std::vector<PercepBlockEntry> m_entries;
};

}  // namespace tilm
