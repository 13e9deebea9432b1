/*
 * Builds a fixed-size window for one logger's downloads: numbered step labels, the list of
 * downloaded files, and buttons to start the converter program, list the files again and import
 * the ticked ones. Form_Load sets the data folder before the first listing, and each later listing
 * reads that same folder. An import passes the ticked files to m_batch, reports how the batch
 * ended, lists the files again and then calls finish. ShowDownloadRiva shows the window modally
 * and destroys it on return.
 */
#include "frmdownloadriva.h"
#include "twips.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "downloadedfiles.h"
#include "importbatchrunner.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "readingsfilelist.h"
#include "readingsimport.h"

namespace tilm {

namespace {
// Only gives the Twips call a name that says what it converts to.
int twipsToPixels(int twips, const QWidget* w) { return Twips(twips, w); }
}  // namespace

frmDownloadRiva::frmDownloadRiva(QWidget* parent)
    : ImportWindow(parent, QStringLiteral("frmDownloadRiva")) {
    buildControls();
    Form_Load();
}

frmDownloadRiva::~frmDownloadRiva() = default;

void frmDownloadRiva::buildControls() {
    // The step labels keep their texts in every language.
    auto* steps = new QGroupBox(this);
    auto* stepsLayout = new QVBoxLayout(steps);
    // Maps each row to its label slot: row 0 ("1 - Click...") fills lblZyvoProc[1] and row 2 ("3 -
    // Dump Data") fills lblZyvoProc[0], so the object names run _1, _2, _0, _3, _4.
    const int order[5] = {1, 2, 0, 3, 4};
    const char* texts[5] = {"1 - Click \"Download Data\"", "2 - Check Logger setup",
                            "3 - Dump Data", "4 - Return to Rivaplot", "5 - Refresh List & Import"};
    for (int row = 0; row < 5; ++row) {
        // Plain text, so the quotes around "Download Data" show as they stand.
        auto* label = new QLabel(QString::fromUtf8(texts[row]), steps);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("lblZyvoProc_%1").arg(order[row]));
        lblZyvoProc[order[row]] = label;
        stepsLayout->addWidget(label);
    }

    lstRivaData = new QListWidget(this);
    lstRivaData->setObjectName(QStringLiteral("lstRivaData"));
    cmdDownload = new QPushButton(this);
    cmdDownload->setObjectName(QStringLiteral("cmdDownload"));
    cmdRefresh = new QPushButton(this);
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    cmdZyvoImport = new QPushButton(this);
    cmdZyvoImport->setObjectName(QStringLiteral("cmdZyvoImport"));
    // None of the three becomes the default button when it takes the focus, so Enter does not
    // start a download or an import on its own.
    for (QPushButton* b : {cmdDownload, cmdRefresh, cmdZyvoImport}) b->setAutoDefault(false);
    chkWarnBatt = new QCheckBox(QStringLiteral("Ignore Low battery warnings"), this);
    chkWarnBatt->setObjectName(QStringLiteral("chkWarnBatt"));
    lblFilecnt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdDownload);
    buttons->addWidget(cmdRefresh);
    buttons->addWidget(cmdZyvoImport);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* middle = new QHBoxLayout;
    middle->addWidget(lstRivaData, 1);
    middle->addLayout(buttons);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblFilecnt);
    bottom->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblZyvo);
    layout->addWidget(steps);
    layout->addLayout(middle, 1);
    layout->addWidget(chkWarnBatt);
    layout->addLayout(bottom);
    layout->addWidget(pgb);

    connect(cmdDownload, &QPushButton::clicked, this, &frmDownloadRiva::cmdDownload_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmDownloadRiva::cmdRefresh_Click);
    connect(cmdZyvoImport, &QPushButton::clicked, this, &frmDownloadRiva::cmdZyvoImport_Click);

    // A fixed border: the size of the original window, or what the texts need.
    setFixedSize(std::max(twipsToPixels(4935, this), sizeHint().width()),
                 std::max(twipsToPixels(4110, this), sizeHint().height()));
}

void frmDownloadRiva::Form_Load() {
    ApplyCaptions();
    // Takes the icon of the top-level window above the parent, not of the parent widget itself.
    if (parentWidget()) setWindowIcon(parentWidget()->window()->windowIcon());
    // Must be set before the listing below, which reads it.
    m_dataFolder = RivasondeDataFolder();
    ListDownloadedFiles();
}

void frmDownloadRiva::ApplyCaptions() {
    setWindowTitle(LoadText(6));
    cmdDownload->setText(LoadText(9));
    cmdZyvoImport->setText(LoadText(10));
    cmdRefresh->setText(LoadText(8));
    lblZyvo->setText(LoadText(16));
}

void frmDownloadRiva::ListDownloadedFiles() {
    FillReadingsFileList(lstRivaData, m_dataFolder, QStringLiteral(".CSV"));
}

void frmDownloadRiva::AdvanceProgress(qint64 n) {
    AdvanceProgressBar(pgb, n);
}

void frmDownloadRiva::cmdDownload_Click() {
    QString error;
    if (!StartConverterProgram(RivasondeConverterPath(), &error))
        ShowUserMessage(MessageIcon::Warning, LoadText(16), error);
}

void frmDownloadRiva::cmdRefresh_Click() {
    ListDownloadedFiles();
}

void frmDownloadRiva::cmdZyvoImport_Click() {
    // The lambda passes each ticked item's own text to TickedBatchFiles.
    const QList<BatchFile> files = TickedBatchFiles(
        lstRivaData, m_dataFolder, [](const QListWidgetItem* item) { return item->text(); });
    // With nothing ticked, it returns before the batch runs, and finish is not called.
    if (files.isEmpty()) return;
    // The batch runs on a worker thread, one file at a time, so that the
    // window keeps painting; it stays disabled and cannot be closed until
    // the batch ends.
    const BatchOutcome outcome = m_batch->run(ImportMember(), files, LoadText(16));
    // A batch that did not run shows no message and leaves the list as it was.
    if (outcome.ran) {
        QStringList items;
        // The profile ids of every file in the batch go into the low-battery check, along with the
        // state of the checkbox.
        for (const BatchFile& f : files) items << f.profileId;
        ShowBatchEnd(outcome,
                     QStringLiteral("There were some errors in the file(s). These records were "
                                    "not imported!"),
                     ListLowBatteryProfiles(DbConnection(), items, chkWarnBatt->isChecked()));
        ListDownloadedFiles();
    }
    // Called whether or not the batch ran, once any message has been shown.
    m_batch->finish();
}

void ShowDownloadRiva(QWidget* parent) {
    // Lives on the stack: exec blocks until the window closes, and the window is destroyed on
    // return.
    frmDownloadRiva window(parent);
    window.exec();
}

}  // namespace tilm
