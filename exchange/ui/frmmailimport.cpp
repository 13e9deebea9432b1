/*
 * Shows the inbox's messages in a read-only grid, one row per message. Update Mail reads the inbox
 * into m_messages, clears the grid and refills it, then enables Import Selection only when
 * messages were found. A click maps the row back to its message through the ID column, marks the
 * row read and keeps the tail of the message's attachment name in MailAttachmentPath. m_busy is
 * set while rows are rebuilt, so a click handled meanwhile only moves the current cell.
 */
#include "frmmailimport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "twips.h"

namespace tilm {

namespace {
// The grid's column order; colCount sizes both the grid and the widths table.
enum Column { colId, colRead, colFrom, colSubject, colDate, colAttachment, colCount };
}

frmMailImport::frmMailImport(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmMailImport"));
    // Each window deletes itself on close, so ShowMailImport creates a fresh one on every call.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Import Data from Mail"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    if (parent) setWindowIcon(parent->windowIcon());
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    cmdPopulateMail = new QPushButton(QStringLiteral("Update Mail"), this);
    cmdPopulateMail->setObjectName(QStringLiteral("cmdPopulateMail"));
    cmdImportSelect = new QPushButton(QStringLiteral("Import Selection"), this);
    cmdImportSelect->setObjectName(QStringLiteral("cmdImportSelect"));
    cmdImportSelect->setEnabled(false);
    row->addWidget(cmdPopulateMail);
    row->addWidget(cmdImportSelect);
    row->addStretch();
    layout->addLayout(row);
    MailGrid = new QTableWidget(0, colCount, this);
    MailGrid->setObjectName(QStringLiteral("MailGrid"));
    MailGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MailGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    MailGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    MailGrid->verticalHeader()->hide();
    layout->addWidget(MailGrid, 1);
    FormatInboxGrid();
    connect(cmdPopulateMail, &QPushButton::clicked, this, &frmMailImport::cmdPopulateMail_Click);
    connect(MailGrid, &QTableWidget::cellClicked, this, [this](int r, int) { MailGrid_Click(r); });
    const QSize designed(Twips(10275, this), Twips(7215, this, true));
    setMinimumSize(Twips(6000, this), Twips(3000, this, true));
    resize(designed);
}

void frmMailImport::FormatInboxGrid() {
    MailGrid->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("Read"), QStringLiteral("From"),
         QStringLiteral("Subject"), QStringLiteral("Date Received"), QStringLiteral("Attachment")});
    // Subject is wider than the original 500 twips so that it can be read.
    const int widths[colCount] = {500, 500, 2000, 3500, 1500, 1000};
    // Widths are given in twips and converted per column; the last column also stretches to fill
    // the grid.
    for (int c = 0; c < colCount; ++c) MailGrid->setColumnWidth(c, Twips(widths[c], this));
    MailGrid->horizontalHeader()->setStretchLastSection(true);
}

void frmMailImport::cmdPopulateMail_Click() {
    RefreshInbox();
    cmdImportSelect->setEnabled(!m_messages.empty());
}

void frmMailImport::RefreshInbox() {
    m_messages = ReadInbox(InboxFolder());
    ClearInboxRecordset();
    AddInboxMessages();
}

void frmMailImport::ClearInboxRecordset() {
    m_busy = true;
    MailGrid->setRowCount(0);
    m_busy = false;
}

void frmMailImport::AddInboxMessages() {
    m_busy = true;
    MailGrid->setRowCount(int(m_messages.size()));
    const QLocale locale;
    for (int i = 0; i < int(m_messages.size()); ++i) {
        const InboxMessage& m = m_messages[size_t(i)];
        auto set = [this, i](int column, const QString& text, Qt::Alignment align = {}) {
            auto* item = new QTableWidgetItem(text);
            if (align) item->setTextAlignment(align);
            MailGrid->setItem(i, column, item);
        };
        set(colId, QString::number(i));
        set(colRead, QString());
        set(colFrom, m.from);
        set(colSubject, m.subject);
        set(colDate, locale.toString(m.received.date(), QLocale::ShortFormat), Qt::AlignCenter);
        set(colAttachment, m.attachment.right(4).trimmed());
    }
    m_busy = false;
}

void frmMailImport::MailGrid_Click(int row) {
    if (m_messages.empty() || row < 0 || row >= MailGrid->rowCount()) return;
    // The current cell keeps its column, or takes column 0 when none is current.
    MailGrid->setCurrentCell(row, MailGrid->currentColumn() < 0 ? 0 : MailGrid->currentColumn());
    if (m_busy) return;
    const int index = MailGrid->item(row, colId)->text().toInt();
    // An ID that does not index m_messages is ignored.
    if (index < 0 || index >= int(m_messages.size())) return;
    MailGrid->item(row, colRead)->setText(QStringLiteral("*"));
    // A name of 70 characters or fewer is kept whole; a longer one loses its start.
    MailAttachmentPath = m_messages[size_t(index)].attachment.right(70).trimmed();
}

void ShowMailImport(QWidget* parent) {
    auto* w = new frmMailImport(parent);
    w->show();
}

}  // namespace tilm
