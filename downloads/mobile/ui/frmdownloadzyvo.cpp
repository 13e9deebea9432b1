/*
 * Runs the mobile logger window: it listens on a serial link, hands arriving bytes to a
 * ZyvoCapture, and imports ticked capture files through the window's batch runner. Form_Activate
 * creates the capture on first showing, probes and opens the saved port, and refreshes the file
 * list. The capture's signals then disable the window and run the busy bar until the capture is
 * saved or fails. Importing closes the port for the length of the batch, and closing the window is
 * refused while it is busy.
 */
#include "frmdownloadzyvo.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "commportlist.h"
#include "commports.h"
#include "importbatchrunner.h"
#include "messages.h"
#include "mlstrings.h"
#include "readingsfilelist.h"
#include "zyvoline.h"

namespace tilm {

frmDownloadZyvo::frmDownloadZyvo(QWidget* parent, std::unique_ptr<SerialLink> link)
    : ImportWindow(parent, QStringLiteral("frmDownloadZyvo")),
      m_link(link ? std::move(link) : std::make_unique<QSerialLink>()) {
    // MSComm1 is a non-owning alias; m_link owns the link for the window's whole life.
    MSComm1 = m_link.get();
    connect(MSComm1, &SerialLink::received, this, &frmDownloadZyvo::MSComm1_OnComm);
    m_dataFolder = ZyvosondeDataFolder();
    buildControls();
    ApplyCaptions();
}

frmDownloadZyvo::~frmDownloadZyvo() {
    // The port closes with the window.
    MSComm1->close();
}

void frmDownloadZyvo::buildControls() {
    setWindowTitle(QStringLiteral("Zyvosonde"));
    // The instructions keep their texts in every language.
    lblZyvoProc[1] = new QLabel(
        QStringLiteral("1 - Make sure that the serial cable is plugged in properly."), this);
    lblZyvoProc[2] =
        new QLabel(QStringLiteral("2 - Press Zyvosonde Logger to start data downloading."), this);
    for (int i = 1; i <= 2; ++i) {
        lblZyvoProc[i]->setObjectName(QStringLiteral("lblZyvoProc_%1").arg(i));
        lblZyvoProc[i]->setTextFormat(Qt::PlainText);
    }
    lblZyvoComm = new QLabel(this);
    lblZyvoComm->setObjectName(QStringLiteral("lblZyvoComm"));
    QFont bold = lblZyvoComm->font();
    bold.setBold(true);
    lblZyvoComm->setFont(bold);
    QPalette red = lblZyvoComm->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblZyvoComm->setPalette(red);

    lblZyvoWhy = new QLabel(this);
    lblZyvoWhy->setObjectName(QStringLiteral("lblZyvoWhy"));
    lblZyvoWhy->setTextFormat(Qt::PlainText);
    lblZyvoWhy->setWordWrap(true);
    lblZyvoWhy->hide();

    lstZyvoData = new QListWidget(this);
    lstZyvoData->setObjectName(QStringLiteral("lstZyvoData"));
    cmdZyvoImport = new QPushButton(this);
    cmdZyvoImport->setObjectName(QStringLiteral("cmdZyvoImport"));
    cmdZyvoImport->setAutoDefault(false);
    tmrImportPGB = new QTimer(this);
    tmrImportPGB->setInterval(300);
    // Each 300 ms tick advances the bar by one, cycling it through its range while a capture runs.
    connect(tmrImportPGB, &QTimer::timeout, this, [this] { CycleProgress(1); });
    ZyvoPort = new QComboBox(this);
    ZyvoPort->setObjectName(QStringLiteral("ZyvoPort"));
    ZyvoPort->hide();

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdZyvoImport);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* middle = new QHBoxLayout;
    middle->addWidget(lstZyvoData, 1);
    middle->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblZyvo);
    layout->addWidget(lblZyvoProc[1]);
    layout->addWidget(lblZyvoProc[2]);
    layout->addWidget(lblZyvoComm);
    layout->addWidget(lblZyvoWhy);
    layout->addLayout(middle, 1);
    layout->addWidget(lblFilecnt);
    layout->addWidget(pgb);

    connect(cmdZyvoImport, &QPushButton::clicked, this, &frmDownloadZyvo::cmdZyvoImport_Click);
}

void frmDownloadZyvo::ApplyCaptions() {
    cmdZyvoImport->setText(LoadText(10));
    lblZyvo->setText(LoadText(168));
    lstZyvoData->setAccessibleName(LoadText(2263));
    // The fixed size is at least 480 by 400 and never below the current size, so calling this
    // again with longer captions can only enlarge the window.
    setFixedSize(sizeHint().expandedTo(QSize(480, 400)).expandedTo(size()));
}

void frmDownloadZyvo::Form_Activate() {
    if (parentWidget()) setWindowIcon(parentWidget()->window()->windowIcon());
    m_dataFolder = ZyvosondeDataFolder();
    // The capture is created once and kept across activations, so its signals are connected only
    // once.
    if (!m_capture) {
        m_capture = std::make_unique<ZyvoCapture>(m_dataFolder);
        connect(m_capture.get(), &ZyvoCapture::captureStarted, this,
                &frmDownloadZyvo::captureStarted);
        connect(m_capture.get(), &ZyvoCapture::captureSaved, this, &frmDownloadZyvo::captureSaved);
        connect(m_capture.get(), &ZyvoCapture::captureFailed, this,
                &frmDownloadZyvo::captureFailed);
    }
    FillCommPortList(ZyvoPort);
    SelectSavedPort(ZyvoPort, QStringLiteral("zyvocomm"));
    // The port number comes from the selected item's data; with nothing selected, chosen is 0 and
    // the label carries no port name.
    const int chosen = ZyvoPort->currentIndex() < 0 ? 0 : ZyvoPort->currentData().toInt();
    const QString text = chosen ? CommPortLabel(chosen) : QString();
    // The window's own port is closed before probing and is reopened below only when a port is
    // still selected.
    MSComm1->close();
    const QMap<int, QString> failed = ProbeCommPorts(ZyvoPort);
    // Without a usable port no capture can happen; importing still works.
    // The label says why the chosen port is not usable.
    QString why;
    // No selection is left after probing; if a port had been chosen, its reason comes from the
    // returned map, keyed by port number.
    if (ZyvoPort->currentIndex() < 0) {
        if (chosen) why = failed.value(chosen);
        lblZyvoComm->setText(text + QStringLiteral(" Unavailable"));
    } else if (!MSComm1->open(chosen, &why)) {
        lblZyvoComm->setText(text + QStringLiteral(" Unavailable"));
    } else {
        lblZyvoComm->setText(text + QStringLiteral(" Ready"));
    }
    lblZyvoWhy->setText(why);
    lblZyvoWhy->setVisible(!why.isEmpty());
    ListDownloadedFiles();
}

void frmDownloadZyvo::ListDownloadedFiles() {
    FillReadingsFileList(lstZyvoData, m_dataFolder, QStringLiteral(".DAT"));
}

void frmDownloadZyvo::CycleProgress(int n) {
    // With the range 0 to 3 and n of 1, the values run 0, 1, 2, 3; the next step would give 4,
    // which exceeds the maximum and wraps to 0.
    pgb->setValue(pgb->value() + n > pgb->maximum() ? 0 : pgb->value() + n);
}

// ---------------------------------------------------------------- capture

void frmDownloadZyvo::MSComm1_OnComm(const QByteArray& bytes) {
    // Bytes are dropped while a batch import runs, and before the first activation has created the
    // capture.
    if (m_batch->running() || !m_capture) return;
    m_capture->receive(bytes);
}

void frmDownloadZyvo::captureStarted() {
    // Disabling the whole window keeps its buttons unusable until the capture ends.
    setEnabled(false);
    lblFilecnt->setText(QStringLiteral("Importing:"));
    // repaint draws the new text at once, without waiting for the event loop.
    lblFilecnt->repaint();
    pgb->setRange(0, 3);
    pgb->setValue(0);
    pgb->show();
    tmrImportPGB->start();
}

void frmDownloadZyvo::endCapture() {
    lblFilecnt->clear();
    pgb->hide();
    tmrImportPGB->stop();
    setEnabled(true);
    // Refreshing the list makes a newly saved capture appear at once.
    ListDownloadedFiles();
}

void frmDownloadZyvo::captureSaved(const QString&) {
    endCapture();
    ShowUserMessage(MessageIcon::Information, QStringLiteral("Import Successfull!"),
                    QStringLiteral("Finished with Import!"));
}

void frmDownloadZyvo::captureFailed(const QString& message) {
    endCapture();
    ShowUserMessage(MessageIcon::Critical, QStringLiteral("Zyvosonde"), message);
}

// ---------------------------------------------------------------- import

void frmDownloadZyvo::cmdZyvoImport_Click() {
    const QList<BatchFile> files = TickedBatchFiles(lstZyvoData, m_dataFolder);
    if (files.isEmpty()) return;
    // No capture while importing: the port is closed meanwhile.
    const bool reopen = MSComm1->isOpen();
    MSComm1->close();
    const BatchOutcome outcome =
        m_batch->run(ZyvoImportMember(), files, QStringLiteral("Zyvosonde"));
    if (outcome.ran)
        ShowBatchEnd(outcome, QStringLiteral("There were some errors in the file. These records "
                                             "were not imported!"));
    if (reopen) MSComm1->open(MSComm1->port());
    m_batch->finish();
}

void frmDownloadZyvo::closeEvent(QCloseEvent* event) {
    // busy also covers a running capture, so a capture in progress keeps the window open.
    if (busy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ShowDownloadZyvo(QWidget* parent) {
    // The window lives on the stack: exec blocks until it closes, and leaving this function
    // destroys it, which closes the port.
    frmDownloadZyvo window(parent);
    window.exec();
}

}  // namespace tilm
