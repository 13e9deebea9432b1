#pragma once

// The modal editor of one stored reading: date, time, moisture and
// temperature per sensor, the extra sensor's raw value and the rain gauge in
// the block's unit. Hidden, not closed, after Save and Cancel, and reused.

#include <QDialog>
#include <array>

#include "readingedit.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;

namespace tilm {

class frmEditReading : public QDialog {
    Q_OBJECT
  public:
    explicit frmEditReading(QWidget* parent = nullptr);

    // Prepares the editor for the reading rowId of the profile and fills it.
    void SetupforEdit(qint64 rowId, qint64 profileId);
    void ApplyCaptions();
    void ClearReadingForm();
    void cmdSave_Click();
    void cmdCancel_Click();

    qint64 RowId = 0;
    qint64 ProfileId = 0;
    int SensorCount = 0;

    QLabel* lblProfile = nullptr;
    QLabel* lblDate = nullptr;
    QDateEdit* dtpDate = nullptr;
    QLabel* lblTime = nullptr;
    QTimeEdit* dtpTime = nullptr;
    QTabWidget* DataTab = nullptr;
    std::array<QLabel*, 10> lblDepth{};
    std::array<QLineEdit*, 10> txtDepth{};
    std::array<QLabel*, 10> lblTemp{};
    std::array<QLineEdit*, 10> txtTemp{};
    QLabel* lblTempSens = nullptr;
    QLineEdit* txtTempSens = nullptr;
    QLabel* lblRainGauge = nullptr;
    QLineEdit* txtRainGauge = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;

  private:
    void fill();
    ReadingEditTexts typedTexts() const;
    // Refuses a box that holds no number, naming it, and focuses it.
    bool checkBoxes();

    ReadingForEdit m_reading;
    ReadingEditTexts m_shown;
};

}  // namespace tilm
