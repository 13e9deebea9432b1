/*
 * Drives the import window for two makers' files, Probec .DAT and Diviner 2000 .CSV, one mode at a
 * time. The mode lives in the user settings. The constructor, Form_Activate and a radio click each
 * reread it and call applyMode, which sets the captions from modeTexts, and the last two then call
 * ListDownloadedFiles to refill the list from that mode's folder. Browse saves a new folder for
 * the mode, the dump button starts the maker's utility, and import hands the ticked files to
 * m_batch with the mode's import member. Probec files stay put after an import, while Diviner
 * files are moved, so their list is refilled quietly afterwards.
 */
#include "frmdownloadprobec.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "downloadedfiles.h"
#include "importbatchrunner.h"
#include "messages.h"
#include "mlstrings.h"
#include "probecline.h"
#include "readingsfilelist.h"
#include "usersettings.h"

namespace tilm {

namespace {

// Every user-visible text that differs between the two modes; missing is the message for a folder
// without files, filter the Browse dialog's file filter.
struct ModeTexts {
    QString title, caption, dump, browseTip, dumpTip, filter, missing;
};

// Diviner texts are fixed English; Probec's title and dump caption come from the language table,
// the rest are fixed.
ModeTexts modeTexts(ProbecMode mode) {
    if (mode == ProbecMode::Diviner)
        return {QStringLiteral("Diviner Import"),
                QStringLiteral("Diviner"),
                QStringLiteral("Dump Diviner"),
                QStringLiteral("Select Diviner data files"),
                QStringLiteral("Download Diviner data files"),
                QStringLiteral("Diviner Data (*.CSV *.csv)"),
                QStringLiteral("Could not locate *.CSV files! Please use Browse to locate *.CSV "
                               "exported files")};
    return {
        LoadText(272),
        QStringLiteral("Probec"),
        LoadText(269),
        QStringLiteral("Select Probec data files. Default >> C:\\Program Files\\Vodoz_Udor\\DATA"),
        QStringLiteral("Download Probec data files"),
        QStringLiteral("Probec Data (*.DAT *.dat)"),
        QStringLiteral("Could not locate *.DAT files! Please use Browse to locate *.DAT files. "
                       "Default directory C:\\Program Files\\Tilmarvex\\Data\\Probec\\DATA")};
}

// The same message closes a run in either mode.
const QString kUnreadable =
    QStringLiteral("There were some errors in the file. These records were not imported!");

}  // namespace

frmDownloadProbec::frmDownloadProbec(QWidget* parent)
    : ImportWindow(parent, QStringLiteral("frmDownloadProbec")) {
    buildControls();
    chooseFile = [this](const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open"), folder, filter);
    };
    // Read from the settings rather than left at the default, so the window opens in the mode last
    // chosen.
    m_mode = SavedProbecMode();
    ApplyCaptions();
}

void frmDownloadProbec::buildControls() {
    frmProbe = new QGroupBox(this);
    frmProbe->setObjectName(QStringLiteral("frmProbe"));
    auto* modes = new QHBoxLayout(frmProbe);
    const QString names[2] = {QStringLiteral("Probec"), QStringLiteral("Diviner 2000")};
    // Button index i must equal int(ProbecMode): optProbe_Click maps index 1 to Diviner and
    // applyMode checks optProbe[int(m_mode)].
    for (int i = 0; i < 2; ++i) {
        optProbe[i] = new QRadioButton(names[i], frmProbe);
        optProbe[i]->setObjectName(QStringLiteral("optProbe_%1").arg(i));
        modes->addWidget(optProbe[i]);
        connect(optProbe[i], &QRadioButton::clicked, this, [this, i] { optProbe_Click(i); });
    }

    ProbecDir = new QLabel(this);
    ProbecDir->setObjectName(QStringLiteral("ProbecDir"));
    ProbecDir->setTextFormat(Qt::PlainText);
    ProbecDir->setWordWrap(true);
    ProbecDir->setTextInteractionFlags(Qt::TextSelectableByMouse);

    lstProbecData = new QListWidget(this);
    lstProbecData->setObjectName(QStringLiteral("lstProbecData"));
    chkSelectAll = new QCheckBox(this);
    chkSelectAll->setObjectName(QStringLiteral("chkSelectAll"));
    cmdBrowse = new QPushButton(this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdDownloadProbe = new QPushButton(this);
    cmdDownloadProbe->setObjectName(QStringLiteral("cmdDownloadProbe"));
    cmdZyvoImport = new QPushButton(this);
    cmdZyvoImport->setObjectName(QStringLiteral("cmdZyvoImport"));
    // Only the dump button answers Enter; Browse and import must be clicked.
    cmdBrowse->setAutoDefault(false);
    cmdZyvoImport->setAutoDefault(false);
    cmdDownloadProbe->setDefault(true);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(frmProbe);
    buttons->addWidget(cmdBrowse);
    buttons->addWidget(cmdDownloadProbe);
    buttons->addWidget(cmdZyvoImport);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* left = new QVBoxLayout;
    left->addWidget(lstProbecData, 1);
    left->addWidget(chkSelectAll);
    auto* middle = new QHBoxLayout;
    middle->addLayout(left, 1);
    middle->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblZyvo);
    layout->addWidget(ProbecDir);
    layout->addLayout(middle, 1);
    layout->addWidget(lblFilecnt);
    layout->addWidget(pgb);

    connect(chkSelectAll, &QCheckBox::clicked, this, &frmDownloadProbec::chkSelectAll_Click);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmDownloadProbec::cmdBrowse_Click);
    connect(cmdDownloadProbe, &QPushButton::clicked, this,
            &frmDownloadProbec::cmdDownloadProbe_Click);
    connect(cmdZyvoImport, &QPushButton::clicked, this, &frmDownloadProbec::cmdZyvoImport_Click);
}

void frmDownloadProbec::ApplyCaptions() {
    chkSelectAll->setText(LoadText(191));
    cmdBrowse->setText(LoadText(192));
    cmdZyvoImport->setText(LoadText(10));
    lstProbecData->setAccessibleName(LoadText(2264));
    applyMode();
}

void frmDownloadProbec::applyMode() {
    const ModeTexts t = modeTexts(m_mode);
    optProbe[int(m_mode)]->setChecked(true);
    lblZyvo->setText(t.title);
    setWindowTitle(t.caption);
    cmdDownloadProbe->setText(t.dump);
    cmdBrowse->setToolTip(t.browseTip);
    cmdDownloadProbe->setToolTip(t.dumpTip);
    // Wide enough for the longest folder, caption and language; never shrinks.
    const QSize hint = sizeHint().expandedTo(QSize(560, 380));
    // The current size is a floor: a 600x420 window whose hint falls to 560x380 after a mode
    // switch stays 600x420.
    setFixedSize(hint.expandedTo(size()));
}

void frmDownloadProbec::Form_Activate() {
    if (parentWidget()) setWindowIcon(parentWidget()->window()->windowIcon());
    // Reread on each activation, so the window follows the saved mode.
    m_mode = SavedProbecMode();
    applyMode();
    ListDownloadedFiles();
}

void frmDownloadProbec::optProbe_Click(int index) {
    // Saved first and read back, so m_mode always matches what the settings hold.
    SaveProbecMode(index == 1 ? ProbecMode::Diviner : ProbecMode::Probec);
    m_mode = SavedProbecMode();
    applyMode();
    ListDownloadedFiles();
}

void frmDownloadProbec::ListDownloadedFiles(bool quiet) {
    lstProbecData->clear();
    const QString dir = folder();
    ProbecDir->setText(QDir::toNativeSeparators(dir));
    // Any file counts here, whatever its extension, so a folder holding only other files gives no
    // message and an empty list.
    if (QDir(dir).entryList(QDir::Files).isEmpty()) {
        if (!quiet)
            ShowUserMessage(MessageIcon::Critical, ProgramTitle(), modeTexts(m_mode).missing);
        return;
    }
    FillReadingsFileList(lstProbecData, dir, ProbecModeExtension(m_mode));
}

void frmDownloadProbec::chkSelectAll_Click() {
    TickAllItems(lstProbecData, chkSelectAll->isChecked());
}

void frmDownloadProbec::cmdBrowse_Click() {
    const QString chosen = chooseFile(folder(), modeTexts(m_mode).filter);
    // Cancel leaves the saved folder and the list as they were.
    if (chosen.isEmpty()) return;
    // BrowsedFolder derives the folder from the chosen file, and it is stored for the current mode
    // only.
    SaveProbecModeFolder(m_mode, BrowsedFolder(m_mode, chosen));
    ListDownloadedFiles();
}

void frmDownloadProbec::cmdDownloadProbe_Click() {
    QString error;
    // StartDumpUtility fills error when it fails; it is shown under the mode's caption.
    if (!StartDumpUtility(m_mode, &error))
        ShowUserMessage(MessageIcon::Warning, modeTexts(m_mode).caption, error);
}

void frmDownloadProbec::cmdZyvoImport_Click() {
    // Diviner files take their profile from the list text, so they go their own way.
    if (m_mode == ProbecMode::Diviner) {
        ImportDivinerFiles();
        return;
    }
    const QList<BatchFile> files = TickedBatchFiles(lstProbecData, folder());
    // Nothing ticked: neither run nor finish is called.
    if (files.isEmpty()) return;
    const BatchOutcome outcome =
        m_batch->run(ProbecImportMember(), files, modeTexts(m_mode).caption);
    if (outcome.ran) ShowBatchEnd(outcome, kUnreadable);
    // The Probec files stay in their folder; the list keeps its ticks.
    m_batch->finish();
}

void frmDownloadProbec::ImportDivinerFiles() {
    const QList<BatchFile> files =
        TickedBatchFiles(lstProbecData, folder(), [](const QListWidgetItem* item) {
            // The profile is read from the item's text by the rule of DivinerProfileId, one per
            // file.
            return DivinerProfileId(item->text());
        });
    if (files.isEmpty()) return;
    const BatchOutcome outcome =
        m_batch->run(DivinerImportMember(), files, modeTexts(m_mode).caption);
    if (outcome.ran) ShowBatchEnd(outcome, kUnreadable);
    // Quiet because the import moves the files into the backup folder, and an emptied folder is
    // expected; the refresh comes before finish.
    ListDownloadedFiles(true);
    m_batch->finish();
}

void ShowDownloadProbec(QWidget* parent) {
    // Lives on the stack: exec blocks until the window closes, and it is destroyed on return.
    frmDownloadProbec window(parent);
    window.exec();
}

}  // namespace tilm
