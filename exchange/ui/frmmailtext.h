#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tilm {

// Asks for the message to the agronomist. body() is the composed body after
// OK and empty after Cancel.
class frmMailText : public QDialog {
    Q_OBJECT
  public:
    explicit frmMailText(QWidget* parent = nullptr);
    void MailOKButton_Click();
    void MailCancelButton_Click();
    QString body() const { return m_body; }

    QLabel* lblDatabaseMail = nullptr;
    QPlainTextEdit* MailText = nullptr;
    QLineEdit* txtMailFrom = nullptr;
    QPushButton* MailOKButton = nullptr;
    QPushButton* MailCancelButton = nullptr;

  private:
    QString m_body;
};

}  // namespace tilm
