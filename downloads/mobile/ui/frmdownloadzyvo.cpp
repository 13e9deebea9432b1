#include "frmdownloadzyvo.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "commportlist.h"
#include "downloadedfiles.h"
#include "importbatchrunner.h"
#include "messages.h"
#include "mlstrings.h"
#include "zyvoline.h"

namespace tilm {

frmDownloadZyvo::frmDownloadZyvo(QWidget* parent, std::unique_ptr<SerialLink> link)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_link(link ? std::move(link) : std::make_unique<QSerialLink>()) {
    setObjectName(QStringLiteral("frmDownloadZyvo"));
    MSComm1 = m_link.get();
    connect(MSComm1, &SerialLink::received, this, &frmDownloadZyvo::MSComm1_OnComm);
    m_dataFolder = ZyvosondeDataFolder();
    buildControls();
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            &frmDownloadZyvo::ml_RuntimeSupport_LanguageChanged, Qt::UniqueConnection);
    ApplyCaptions();
}

frmDownloadZyvo::~frmDownloadZyvo() {
    // The port closes with the window.
    MSComm1->close();
}

void frmDownloadZyvo::buildControls() {
    setWindowTitle(QStringLiteral("Zyvosonde"));
    lblZyvo = new QLabel(this);
    lblZyvo->setObjectName(QStringLiteral("lblZyvo"));
    lblZyvo->setAlignment(Qt::AlignCenter);
    QFont title = lblZyvo->font();
    title.setPointSize(12);
    title.setBold(true);
    title.setUnderline(true);
    lblZyvo->setFont(title);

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

    lstZyvoData = new QListWidget(this);
    lstZyvoData->setObjectName(QStringLiteral("lstZyvoData"));
    lstZyvoData->setAccessibleName(QStringLiteral("Captures"));
    cmdZyvoImport = new QPushButton(this);
    cmdZyvoImport->setObjectName(QStringLiteral("cmdZyvoImport"));
    cmdZyvoImport->setAutoDefault(false);
    lblFilecnt = new QLabel(this);
    lblFilecnt->setObjectName(QStringLiteral("lblFilecnt"));
    pgb = new QProgressBar(this);
    pgb->setObjectName(QStringLiteral("pgb"));
    pgb->setTextVisible(false);
    pgb->hide();
    tmrImportPGB = new QTimer(this);
    tmrImportPGB->setInterval(300);
    connect(tmrImportPGB, &QTimer::timeout, this, [this] { CycleProgress(1); });
    ZyvoPort = new QComboBox(this);
    ZyvoPort->setObjectName(QStringLiteral("ZyvoPort"));
    ZyvoPort->hide();

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdZyvoImport);
    buttons->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(lstZyvoData, 1);
    middle->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblZyvo);
    layout->addWidget(lblZyvoProc[1]);
    layout->addWidget(lblZyvoProc[2]);
    layout->addWidget(lblZyvoComm);
    layout->addLayout(middle, 1);
    layout->addWidget(lblFilecnt);
    layout->addWidget(pgb);

    connect(cmdZyvoImport, &QPushButton::clicked, this, &frmDownloadZyvo::cmdZyvoImport_Click);
}

void frmDownloadZyvo::ApplyCaptions() {
    cmdZyvoImport->setText(LoadText(10));
    lblZyvo->setText(LoadText(168));
    setFixedSize(sizeHint().expandedTo(QSize(480, 400)).expandedTo(size()));
}

void frmDownloadZyvo::ml_RuntimeSupport_LanguageChanged(int languageId, const QString&) {
    SetCurrentLanguage(languageId);
    ApplyCaptions();
}

void frmDownloadZyvo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous() && !m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

void frmDownloadZyvo::Form_Activate() {
    if (parentWidget()) setWindowIcon(parentWidget()->window()->windowIcon());
    m_dataFolder = ZyvosondeDataFolder();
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
    const QString text = ZyvoPort->currentText();
    MSComm1->close();
    ProbeCommPorts(ZyvoPort);
    // Without a usable port no capture can happen; importing still works.
    if (ZyvoPort->currentIndex() < 0 || !MSComm1->open(ZyvoPort->currentData().toInt()))
        lblZyvoComm->setText(text + QStringLiteral(" Unavailable"));
    else
        lblZyvoComm->setText(text + QStringLiteral(" Ready"));
    ListDownloadedFiles();
}

void frmDownloadZyvo::ListDownloadedFiles() {
    lstZyvoData->clear();
    for (const DownloadedFile& f :
         tilm::ListDownloadedFiles(m_dataFolder, QStringLiteral(".DAT"))) {
        auto* item = new QListWidgetItem(f.listText, lstZyvoData);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(kFileNameRole, f.fileName);
    }
}

void frmDownloadZyvo::CycleProgress(int n) {
    pgb->setValue(pgb->value() + n > pgb->maximum() ? 0 : pgb->value() + n);
}

// ---------------------------------------------------------------- capture

void frmDownloadZyvo::MSComm1_OnComm(const QByteArray& bytes) {
    if (m_importing || !m_capture) return;
    m_capture->receive(bytes);
}

void frmDownloadZyvo::captureStarted() {
    setEnabled(false);
    lblFilecnt->setText(QStringLiteral("Importing:"));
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
    QList<BatchFile> files;
    for (int i = 0; i < lstZyvoData->count(); ++i) {
        QListWidgetItem* item = lstZyvoData->item(i);
        if (item->checkState() == Qt::Checked)
            files.append(
                {m_dataFolder + QLatin1Char('/') + item->data(kFileNameRole).toString(), {}});
    }
    if (files.isEmpty()) {
        ShowUserMessage(MessageIcon::Information, QStringLiteral("No files are ticked for import!"),
                        QStringLiteral("Please tick the box next to a file to import it!"));
        return;
    }
    // No capture while importing: the port is closed meanwhile.
    const bool reopen = MSComm1->isOpen();
    MSComm1->close();
    m_importing = true;
    const BatchOutcome outcome = RunImportBatch(this, pgb, lblFilecnt, ZyvoImportMember(), files,
                                                QStringLiteral("Zyvosonde"));
    m_importing = false;
    if (outcome.ran)
        ShowBatchEnd(outcome, QStringLiteral("There were some errors in the file. These records "
                                             "were not imported!"));
    if (reopen) MSComm1->open(MSComm1->port());
    pgb->hide();
    lblFilecnt->clear();
}

void frmDownloadZyvo::reject() {
    if (m_importing || capturing()) return;
    QDialog::reject();
}

void frmDownloadZyvo::closeEvent(QCloseEvent* event) {
    if (m_importing || capturing()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ShowDownloadZyvo(QWidget* parent) {
    frmDownloadZyvo window(parent);
    window.exec();
}

}  // namespace tilm
