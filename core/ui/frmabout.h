#pragma once

// The about box: application title, version and the database in use.

#include <QDialog>

class QLabel;
class QPushButton;

namespace tilm {

class frmAbout : public QDialog {
    Q_OBJECT
  public:
    explicit frmAbout(QWidget* parent = nullptr);

    // Starts the system-information program named by the per-user setting
    // SysInfoProgram; tells the user when there is none or it cannot start.
    void StartSysInfo();

    QLabel* imgAbout = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

  private:
    void ApplyCaptions();
};

}  // namespace tilm
