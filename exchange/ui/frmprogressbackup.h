#pragma once

#include <QDialog>

class QLabel;

namespace tilm {

// The "please wait" notice shown while a backup is written or imported.
// Loaded on first use, then only shown and hidden.
class frmProgressBackup : public QDialog {
    Q_OBJECT
  public:
    explicit frmProgressBackup(QWidget* parent = nullptr);
    void ApplyCaptions();
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
};

// The one notice window, created on first use as a child of parent.
frmProgressBackup* ProgressBackupWindow(QWidget* parent = nullptr);
void ShowProgressBackup(QWidget* parent);
void HideProgressBackup();

}  // namespace tilm
