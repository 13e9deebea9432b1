#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "maildir.h"

class QPushButton;
class QTableWidget;

namespace tilm {

// "Import Data from Mail": the unread messages of the user's inbox in a
// grid. "Import Selection" only follows whether there are messages; it
// imports nothing.
class frmMailImport : public QWidget {
    Q_OBJECT
  public:
    explicit frmMailImport(QWidget* parent = nullptr);

    void cmdPopulateMail_Click();
    // A click on the grid's row (the row under the pointer).
    void MailGrid_Click(int row);

    QPushButton* cmdPopulateMail = nullptr;
    QPushButton* cmdImportSelect = nullptr;
    QTableWidget* MailGrid = nullptr;

    // The last 70 characters of the clicked message's attachment name.
    QString MailAttachmentPath;

  private:
    void RefreshInbox();
    void ClearInboxRecordset();
    void AddInboxMessages();
    void FormatInboxGrid();

    std::vector<InboxMessage> m_messages;
    bool m_busy = false;
};

// Shows the window (not modal).
void ShowMailImport(QWidget* parent);

}  // namespace tilm
