#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace tilm {

// Asks how an imported database meets an existing one of the same name:
// Overwrite, Update, Sync or Cancel. Each choice ends by hiding the dialog,
// except when Sync or Update fails: then the dialog stays open.
class frmDatabaseConflict : public QDialog {
    Q_OBJECT
  public:
    enum class Choice { None, Overwrite, Update, Sync, Cancel };

    explicit frmDatabaseConflict(QWidget* parent = nullptr);

    QString NewDBName;  // the imported database
    QString OldDBName;  // the existing database

    void ApplyCaptions();
    void cmdOverwrite_Click();
    void cmdSync_Click();
    void cmdUpdate_Click();
    void cmdCancel_Click();
    // The choice that ended the dialog.
    Choice choice() const { return m_choice; }

    QPushButton* cmdOverwrite = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdSync = nullptr;
    QPushButton* cmdCancel = nullptr;

  public slots:
    void reject() override;  // Escape and the close box: Cancel

  private:
    void merge(bool update);
    Choice m_choice = Choice::None;
};

}  // namespace tilm
