/*
 * Collects the message to the agronomist and a sender name, prefilled from UserDetails as name and
 * surname. OK refuses an empty text, turns line breaks into CRLF and stores the result of
 * ComposeMailBody; Cancel clears the body, so callers read an empty body() as cancellation.
 */
#include "frmmailtext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "localsettings.h"
#include "mailsend.h"
#include "messages.h"
#include "twips.h"

namespace tilm {

frmMailText::frmMailText(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmMailText"));
    setWindowTitle(QStringLiteral("New Message"));
    if (parent) setWindowIcon(parent->windowIcon());
    auto* layout = new QVBoxLayout(this);
    lblDatabaseMail = new QLabel(QStringLiteral("Please enter message to agronomist here"), this);
    lblDatabaseMail->setObjectName(QStringLiteral("lblDatabaseMail"));
    lblDatabaseMail->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblDatabaseMail);
    MailText = new QPlainTextEdit(this);
    MailText->setObjectName(QStringLiteral("MailText"));
    MailText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lblDatabaseMail->setBuddy(MailText);
    layout->addWidget(MailText, 1);
    auto* row = new QHBoxLayout;
    auto* lblMailFrom = new QLabel(QStringLiteral("From:"), this);
    lblMailFrom->setObjectName(QStringLiteral("lblMailFrom"));
    // The sender line can be edited; its text is passed to ComposeMailBody as from.
    txtMailFrom = new QLineEdit(UserDetails.Name + QLatin1Char(' ') + UserDetails.Surname, this);
    txtMailFrom->setObjectName(QStringLiteral("txtMailFrom"));
    lblMailFrom->setBuddy(txtMailFrom);
    row->addWidget(lblMailFrom);
    row->addWidget(txtMailFrom, 1);
    MailOKButton = new QPushButton(QStringLiteral("OK"), this);
    MailOKButton->setObjectName(QStringLiteral("MailOKButton"));
    MailOKButton->setDefault(true);
    MailCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    MailCancelButton->setObjectName(QStringLiteral("MailCancelButton"));
    row->addWidget(MailOKButton);
    row->addWidget(MailCancelButton);
    layout->addLayout(row);
    connect(MailOKButton, &QPushButton::clicked, this, &frmMailText::MailOKButton_Click);
    connect(MailCancelButton, &QPushButton::clicked, this, &frmMailText::MailCancelButton_Click);
    const QSize designed(Twips(6030, this), Twips(3990, this, true));
    // The designed size is also the minimum; the starting size grows only to the size hint.
    setMinimumSize(designed);
    resize(designed.expandedTo(sizeHint()));
}

void frmMailText::MailOKButton_Click() {
    // Only a fully empty text is refused; a text of spaces or line breaks passes.
    if (MailText->toPlainText().isEmpty()) {
        ShowUserMessage(MessageIcon::Information, QStringLiteral("No Text"),
                        QStringLiteral("The messagebox is empty. Please enter some text to the "
                                       "agronomist."));
        return;
    }
    QString text = MailText->toPlainText();
    // QPlainTextEdit gives "\n" breaks; "a\nb" becomes "a\r\nb", matching the CRLF breaks
    // ComposeMailBody adds.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    m_body = ComposeMailBody(text, txtMailFrom->text());
    accept();
}

void frmMailText::MailCancelButton_Click() {
    // Cleared so that a dialog reused after an earlier OK still reports cancellation.
    m_body.clear();
    reject();
}

}  // namespace tilm
