#pragma once

// The user's and the farm's details, the GPRS login and the agronomist
// addresses, kept in the settings file.

#include <QDialog>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tilm {

class UserDetailsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit UserDetailsDialog(QWidget* parent = nullptr);

    // Fills the boxes from the settings file (also when the dialog is shown).
    void Form_Activate();
    void txtUserDetail_LostFocus(int index);
    // Checks, saves and hides; on a failure the dialog stays as it is.
    void OkButton_Click();
    void CancelButton_Click();

    std::array<QLineEdit*, 12> txtUserDetail{};
    std::array<QLabel*, 12> lblUserDetail{};
    // The telemetry server's address (host or host:port), optional.
    QLabel* lblGprsServer = nullptr;
    QLineEdit* txtGprsServer = nullptr;
    QGroupBox* fraAgronomy = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ApplyCaptions();
    // The box's caption without its mnemonic and trailing dots, for messages.
    QString boxName(int index) const;
    // Whether box index may be left empty (the GPRS login of a farm without GPRS).
    bool mayStayEmpty(int index) const;
    // Shows the message and puts the focus on the box, its text selected.
    void refuseBox(QLineEdit* box, const QString& message);
};

// Shows the dialog modally (Info > User Details).
void ShowUserDetailsDialog(QWidget* parent);

}  // namespace tilm
