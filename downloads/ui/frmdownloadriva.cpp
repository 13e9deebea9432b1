#include "frmdownloadriva.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>
#include <thread>
#include <utility>

#include "downloadedfiles.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "readingsimport.h"
#include "twips.h"

namespace tilm {

namespace {
int twipsToPixels(int twips, const QWidget* w) {
    return Twips(twips, w);
}
}  // namespace

frmDownloadRiva::frmDownloadRiva(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmDownloadRiva"));
    buildControls();
    Form_Load();
}

frmDownloadRiva::~frmDownloadRiva() = default;

void frmDownloadRiva::buildControls() {
    lblZyvo = new QLabel(this);
    lblZyvo->setObjectName(QStringLiteral("lblZyvo"));
    lblZyvo->setAlignment(Qt::AlignCenter);
    QFont title = lblZyvo->font();
    title.setPointSize(12);
    title.setBold(true);
    title.setUnderline(true);
    lblZyvo->setFont(title);

    // The step labels keep their texts in every language.
    auto* steps = new QGroupBox(this);
    auto* stepsLayout = new QVBoxLayout(steps);
    const int order[5] = {1, 2, 0, 3, 4};
    const char* texts[5] = {"1 - Click \"Download Data\"", "2 - Check Logger setup",
                            "3 - Dump Data", "4 - Return to Rivaplot", "5 - Refresh List & Import"};
    for (int row = 0; row < 5; ++row) {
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
    for (QPushButton* b : {cmdDownload, cmdRefresh, cmdZyvoImport}) b->setAutoDefault(false);
    chkWarnBatt = new QCheckBox(QStringLiteral("Ignore Low battery warnings"), this);
    chkWarnBatt->setObjectName(QStringLiteral("chkWarnBatt"));
    lblFilecnt = new QLabel(this);
    lblFilecnt->setObjectName(QStringLiteral("lblFilecnt"));
    lblFilecnt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pgb = new QProgressBar(this);
    pgb->setObjectName(QStringLiteral("pgb"));
    pgb->setTextVisible(false);
    pgb->hide();

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdDownload);
    buttons->addWidget(cmdRefresh);
    buttons->addWidget(cmdZyvoImport);
    buttons->addStretch();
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
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            &frmDownloadRiva::ml_RuntimeSupport_LanguageChanged, Qt::UniqueConnection);
    ApplyCaptions();
    if (parentWidget()) setWindowIcon(parentWidget()->window()->windowIcon());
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

void frmDownloadRiva::ml_RuntimeSupport_LanguageChanged(int languageId, const QString&) {
    SetCurrentLanguage(languageId);
    ApplyCaptions();
}

void frmDownloadRiva::ListDownloadedFiles() {
    lstRivaData->clear();
    for (const DownloadedFile& f :
         tilm::ListDownloadedFiles(m_dataFolder, QStringLiteral(".CSV"))) {
        auto* item = new QListWidgetItem(f.listText, lstRivaData);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(kFileNameRole, f.fileName);
    }
}

void frmDownloadRiva::AdvanceProgress(qint64 n) {
    const qint64 value = qint64(pgb->value()) + n;
    pgb->setValue(int(std::min<qint64>(value, pgb->maximum())));
    // Repaint at once, but only when the bar visibly moves.
    const int range = pgb->maximum() - pgb->minimum();
    const int percent = range > 0 ? int(qint64(pgb->value() - pgb->minimum()) * 100 / range) : 0;
    if (percent != m_shownPercent && pgb->isVisible()) {
        m_shownPercent = percent;
        pgb->repaint();
    }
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
    QList<QListWidgetItem*> ticked;
    for (int i = 0; i < lstRivaData->count(); ++i)
        if (lstRivaData->item(i)->checkState() == Qt::Checked) ticked << lstRivaData->item(i);
    if (ticked.isEmpty()) {
        ShowUserMessage(MessageIcon::Information, QStringLiteral("No files are ticked for import!"),
                        QStringLiteral("Please tick the box next to a file to import it!"));
        return;
    }
    if (!IsDatabaseConnectionOpen()) {
        ShowUserMessage(MessageIcon::Critical, LoadText(16), LoadText(1785));
        return;
    }

    // The batch runs on a worker thread with a connection of its own, one
    // file at a time, so that the window keeps painting; it stays disabled
    // and cannot be closed until the batch ends.
    SqliteDb connection;
    try {
        connection.open(ActiveDatabasePath());
    } catch (const DbError& e) {
        ShowUserMessage(MessageIcon::Critical, LoadText(16), e.message());
        return;
    }
    pgb->show();
    setEnabled(false);
    m_importing = true;
    ReadingsImport batch(connection);
    batch.progress = [this](qint64 n) { m_pendingProgress += n; };
    // The worker's messages (at most the file-error box of its file) are
    // shown as soon as its file ends; the worker never waits for the user.
    QList<UserMessage> pending;
    batch.showMessage = [this, &pending](MessageIcon icon, const QString& title,
                                         const QString& text) {
        if (QThread::currentThread() == thread())
            ShowUserMessage(icon, title, text);
        else
            pending.append({icon, title, text});
    };
    QStringList items;
    if (!batch.beginBatch()) {
        m_importing = false;
        setEnabled(true);
        pgb->hide();
        return;
    }
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, &frmDownloadRiva::takeProgress);
    {
        const int total = int(ticked.size());
        for (int n = 1; n <= total; ++n) {
            QListWidgetItem* item = ticked.at(n - 1);
            const QString profile = item->text();
            items << profile;
            lblFilecnt->setText(QStringLiteral("File %1 of %2").arg(n).arg(total));
            lblFilecnt->repaint();
            const QString path =
                m_dataFolder + QLatin1Char('/') + item->data(kFileNameRole).toString();
            pgb->setRange(
                0, int(std::min<qint64>(QFileInfo(path).size(), std::numeric_limits<int>::max())));
            pgb->setValue(0);
            m_shownPercent = -1;
            m_pendingProgress = 0;
            QEventLoop loop;
            std::thread worker([&batch, &loop, path, profile] {
                batch.ImportReadingsFile(path, profile);
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
            poll.start();
            loop.exec();
            worker.join();
            poll.stop();
            takeProgress();
            for (const UserMessage& m : std::exchange(pending, {}))
                ShowUserMessage(m.icon, m.title, m.text);
        }
    }
    connection.close();
    m_importing = false;
    setEnabled(true);

    if (batch.batchError())
        ShowUserMessage(MessageIcon::Information, QStringLiteral("Errors in file!"),
                        QStringLiteral("There were some errors in the file(s). These records were "
                                       "not imported!"));
    const QString lowBattery =
        ListLowBatteryProfiles(DbConnection(), items, chkWarnBatt->isChecked());
    ShowUserMessage(MessageIcon::Information, QStringLiteral("Import finished"),
                    QStringLiteral("Finished with import!") + batch.countsText() + lowBattery +
                        batch.notesText());

    ListDownloadedFiles();
    pgb->hide();
    lblFilecnt->clear();
}

void frmDownloadRiva::takeProgress() {
    const qint64 n = m_pendingProgress.exchange(0);
    if (n > 0) AdvanceProgress(n);
}

void frmDownloadRiva::reject() {
    if (m_importing) return;
    QDialog::reject();
}

void ShowDownloadRiva(QWidget* parent) {
    frmDownloadRiva window(parent);
    window.exec();
}

}  // namespace tilm
