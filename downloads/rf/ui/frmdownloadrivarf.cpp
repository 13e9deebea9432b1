#include "frmdownloadrivarf.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

#include "clock.h"
#include "commportlist.h"
#include "dbsettings.h"
#include "frmprogressimport.h"
#include "mainmenu.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "programfolder.h"
#include "readingsfilelist.h"
#include "readingsimport.h"
#include "rfimport.h"
#include "seriallink.h"
#include "twips.h"
#include "usersettings.h"

namespace tilm {

namespace {

const QString kPortKey = QStringLiteral("rivarfcomm");

QString crlf() {
    return QStringLiteral("\r\n");
}

QPixmap stationPicture(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.drawLine(size / 2, size / 3, size / 2, size - 4);
    for (int r = size / 6; r <= size / 2 - 2; r += size / 6)
        p.drawArc(size / 2 - r, size / 3 - r, 2 * r, 2 * r, 30 * 16, 120 * 16);
    return pm;
}

}  // namespace

frmDownloadRivaRF::AskYesNoFn& frmDownloadRivaRF::AskYesNo() {
    static AskYesNoFn ask = [](QWidget* parent, const QString& title, const QString& text,
                               const QString& details) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                        parent);
        // A long list waits behind "Show Details...", so the box fits the screen.
        if (!details.isEmpty()) box.setDetailedText(details);
        return box.exec() == QMessageBox::Yes;
    };
    return ask;
}

frmDownloadRivaRF::frmDownloadRivaRF(QWidget* parent, SerialLink* link)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmDownloadRivaRF"));
    if (!link) {
        m_ownLink = std::make_unique<QSerialLink>();
        link = m_ownLink.get();
    }
    m_link = link;
    m_protocol.setHandler(this);
    m_busy = new frmProgressImport(this);
    m_queue = new CommandQueue(m_protocol, *m_busy, this);
    m_busy->setQueue(m_queue);
    m_queue->setLink(m_link);
    m_dataFolder = RivasondeDataFolder();
    m_download = new RfEventDownload(*m_queue, m_dataFolder, this);
    connect(m_download, &RfEventDownload::finished, this, &frmDownloadRivaRF::onDumpFinished);
    connect(m_queue, &CommandQueue::batchFinished, this, &frmDownloadRivaRF::onBatchFinished);
    buildControls();
    Form_Load();
}

namespace {

// The ports on which a window closed since gave up a request whose reply may
// still come: the next window that opens one of them drops that reply, and
// waits for it or for a quiet line before it asks anything.
QSet<int>& PortsOwingAReply() {
    static QSet<int> ports;
    return ports;
}

}  // namespace

void ForgetRfRepliesOwed() {
    PortsOwingAReply().clear();
}

frmDownloadRivaRF::~frmDownloadRivaRF() {
    if (m_openPort > 0 && m_queue->owesReply()) PortsOwingAReply().insert(m_openPort);
    m_queue->setLink(nullptr);
    m_link->close();
}

void frmDownloadRivaRF::buildControls() {
    lblZyvo = NewHeadingLabel(QStringLiteral("lblZyvo"), this);

    auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    RivaRFPort = new QComboBox(this);
    RivaRFPort->setObjectName(QStringLiteral("RivaRFPort"));
    RivaRFPort->installEventFilter(this);
    cmdRefreshRF = button("cmdRefreshRF");
    cmdResetTime = button("cmdResetTime");
    chkBaseRepeat = new QCheckBox(this);
    chkBaseRepeat->setObjectName(QStringLiteral("chkBaseRepeat"));
    for (int i = 0; i < 10; ++i) {
        lblRF[i] = new QLabel(this);
        lblRF[i]->setObjectName(QStringLiteral("lblRF_%1").arg(i));
        lblRF[i]->setTextFormat(Qt::PlainText);
    }
    lblRF[9]->setAlignment(Qt::AlignCenter);
    lblRF[9]->setFrameShape(QFrame::Box);
    lblRF[9]->setAutoFillBackground(true);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(stationPicture(Twips(600, this)));

    // The port and the station's status.
    auto* status = new QGridLayout;
    status->addWidget(lblRF[0], 0, 0);
    status->addWidget(RivaRFPort, 0, 1);
    status->addWidget(cmdRefreshRF, 0, 2);
    lblRF[0]->setBuddy(RivaRFPort);
    const int valueRows[4][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    for (int r = 0; r < 4; ++r) {
        status->addWidget(lblRF[valueRows[r][0]], r + 1, 0);
        status->addWidget(lblRF[valueRows[r][1]], r + 1, 1);
    }
    status->addWidget(cmdResetTime, 1, 2);
    status->addWidget(chkBaseRepeat, 2, 2);
    status->addWidget(lblRF[9], 5, 0, 1, 3);
    status->setColumnStretch(1, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(status, 1);

    // Download Data.
    auto* dataFrame = new QGroupBox(this);
    dataFrame->setObjectName(QStringLiteral("fraDownload"));
    lstProfiles = new QListWidget(dataFrame);
    lstProfiles->setObjectName(QStringLiteral("lstProfiles"));
    cmdRFDump = button("cmdRFDump");
    cmdRFImport = button("cmdRFImport");
    cmdRFClear = button("cmdRFClear");
    chkWarnBatt = new QCheckBox(this);
    chkWarnBatt->setObjectName(QStringLiteral("chkWarnBatt"));
    chkAutoAddProfile = new QCheckBox(this);
    chkAutoAddProfile->setObjectName(QStringLiteral("chkAutoAddProfile"));
    auto* dataButtons = new QVBoxLayout;
    dataButtons->addWidget(cmdRFDump);
    dataButtons->addWidget(cmdRFImport);
    dataButtons->addWidget(cmdRFClear);
    dataButtons->addStretch();
    auto* dataRow = new QHBoxLayout;
    dataRow->addWidget(lstProfiles, 1);
    dataRow->addLayout(dataButtons);
    auto* dataLayout = new QVBoxLayout(dataFrame);
    dataLayout->addLayout(dataRow, 1);
    dataLayout->addWidget(chkWarnBatt);
    dataLayout->addWidget(chkAutoAddProfile);

    // Logger Setup.
    auto* setupFrame = new QGroupBox(this);
    setupFrame->setObjectName(QStringLiteral("fraSetup"));
    cmbGroups = new QComboBox(setupFrame);
    cmbGroups->setObjectName(QStringLiteral("cmbGroups"));
    txtID = new QLineEdit(setupFrame);
    txtID->setObjectName(QStringLiteral("txtID"));
    txtID->setMaxLength(5);
    txtID->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), txtID));
    Logger = new QTreeWidget(setupFrame);
    Logger->setObjectName(QStringLiteral("Logger"));
    Logger->setHeaderHidden(true);
    cmdNew = button("cmdNew");
    cmdSave = button("cmdSave");
    cmdSave->setDefault(true);
    cmdSave->setEnabled(false);
    cmdDelete = button("cmdDelete");
    cmdSaveLogger = button("cmdSaveLogger");
    auto* setupFields = new QHBoxLayout;
    setupFields->addWidget(cmbGroups);
    setupFields->addWidget(txtID, 1);
    auto* setupButtons = new QVBoxLayout;
    for (QPushButton* b : {cmdNew, cmdSave, cmdDelete, cmdSaveLogger}) setupButtons->addWidget(b);
    setupButtons->addStretch();
    auto* setupRow = new QHBoxLayout;
    auto* setupLeft = new QVBoxLayout;
    setupLeft->addLayout(setupFields);
    setupLeft->addWidget(Logger, 1);
    setupRow->addLayout(setupLeft, 1);
    setupRow->addLayout(setupButtons);
    auto* setupLayout = new QVBoxLayout(setupFrame);
    setupLayout->addLayout(setupRow);

    pgb = new QProgressBar(this);
    pgb->setObjectName(QStringLiteral("pgb"));
    pgb->hide();
    cmdClose = button("cmdClose");
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblZyvo);
    layout->addLayout(top);
    layout->addWidget(dataFrame, 1);
    layout->addWidget(setupFrame, 1);
    layout->addWidget(pgb);
    layout->addLayout(closeRow);

    connect(RivaRFPort, &QComboBox::activated, this, [this](int) { RivaRFPort_Click(); });
    connect(cmdRefreshRF, &QPushButton::clicked, this, &frmDownloadRivaRF::cmdRefreshRF_Click);
    connect(cmdResetTime, &QPushButton::clicked, this, &frmDownloadRivaRF::cmdResetTime_Click);
    connect(chkBaseRepeat, &QCheckBox::clicked, this, &frmDownloadRivaRF::chkBaseRepeat_Click);
    connect(cmdRFDump, &QPushButton::clicked, this, &frmDownloadRivaRF::cmdRFDump_Click);
    connect(cmdRFImport, &QPushButton::clicked, this, &frmDownloadRivaRF::cmdRFImport_Click);
    connect(cmdRFClear, &QPushButton::clicked, this, &frmDownloadRivaRF::cmdRFClear_Click);
    connect(Logger, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { logger_NodeClick(item); });
    connect(txtID, &QLineEdit::textChanged, this,
            [this](const QString& text) { cmdSave->setEnabled(!text.isEmpty()); });
    connect(cmdNew, &QPushButton::clicked, this, &frmDownloadRivaRF::cmdNew_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmDownloadRivaRF::cmdSave_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmDownloadRivaRF::cmdDelete_Click);
    connect(cmdSaveLogger, &QPushButton::clicked, this, &frmDownloadRivaRF::cmdSaveLogger_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmDownloadRivaRF::reject);
}

void frmDownloadRivaRF::Form_Load() {
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int languageId, const QString&) {
                SetCurrentLanguage(languageId);
                ApplyCaptions();
            });
    ApplyCaptions();
    m_backupFolder = BackupFolder();
    m_groups.clear();
    for (int g = 1; g <= kRfGroupCount; ++g) cmbGroups->addItem(QString::number(g), g);
    cmbGroups->setCurrentIndex(-1);
    lstProfiles->clear();
    if (parentWidget()) setWindowIcon(parentWidget()->window()->windowIcon());
    m_queue->ClearCommandQueue();
    FillCommPortList(RivaRFPort);
    SelectSavedPort(RivaRFPort, kPortKey);
    setNotConnected();
    updateLoggerButton();
    // The fixed size of the original window, or what the texts need; the two
    // lists take the height that is left, so that the window fits a small
    // screen (1366x768) with its Close button.
    setFixedSize(std::max(Twips(7470, this), sizeHint().width()),
                 std::max(Twips(8370, this, true), minimumSizeHint().height()));
}

void frmDownloadRivaRF::ApplyCaptions() {
    lblZyvo->setText(LoadText(295));
    cmdRefreshRF->setText(LoadText(276));
    cmdRefreshRF->setToolTip(QStringLiteral("Download data from logger to PC"));
    cmdResetTime->setText(LoadText(288));
    cmdResetTime->setToolTip(QStringLiteral("Download data from logger to PC"));
    chkBaseRepeat->setText(LoadText(274));
    chkBaseRepeat->setToolTip(LoadText(275));
    const int ids[][2] = {{0, 294}, {1, 293}, {3, 292}, {5, 236}, {7, 291}, {9, 289}};
    for (const auto& id : ids) lblRF[id[0]]->setText(LoadText(id[1]));
    if (auto* frame = findChild<QGroupBox*>(QStringLiteral("fraDownload")))
        frame->setTitle(LoadText(9));
    if (auto* frame = findChild<QGroupBox*>(QStringLiteral("fraSetup")))
        frame->setTitle(LoadText(278));
    cmdRFDump->setText(LoadText(282));
    cmdRFDump->setToolTip(QStringLiteral("Download data from logger to temp list"));
    cmdRFImport->setText(LoadText(284));
    cmdRFImport->setToolTip(QStringLiteral("Import temp data to database"));
    cmdRFClear->setText(LoadText(286));
    cmdRFClear->setToolTip(QStringLiteral("Clear data on logger"));
    chkWarnBatt->setText(LoadText(7));
    chkAutoAddProfile->setText(LoadText(2204));
    txtID->setToolTip(QStringLiteral("Max 5 characters"));
    cmdNew->setText(LoadText(281));
    cmdSave->setText(LoadText(34));
    cmdDelete->setText(LoadText(3));
    cmdSaveLogger->setText(LoadText(279));
    cmdClose->setText(LoadText(2050));
    lstProfiles->setAccessibleName(LoadText(2260));
    cmbGroups->setAccessibleName(LoadText(2261));
    txtID->setAccessibleName(LoadText(2262));
    Logger->setAccessibleName(LoadText(278));
}

void frmDownloadRivaRF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    Form_Activate();
    if (m_firstShow) {
        m_firstShow = false;
        // The saved port connects as soon as the window stands.
        if (RivaRFPort->currentIndex() >= 0) RivaRFPort_Click();
    }
}

bool frmDownloadRivaRF::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return QDialog::event(event);
}

void frmDownloadRivaRF::Form_Activate() {
    const bool zyvosonde = LastDownloadDevice == QLatin1String("zyvosonde");
    setWindowTitle(zyvosonde ? QStringLiteral("Zyvosonde") : QStringLiteral("Rivasonde RF"));
    lblZyvo->setText(LoadText(zyvosonde ? 168 : 295));
    RebuildGroupTree();
    ListDownloadedFiles();
    const QSignalBlocker block(chkBaseRepeat);
    chkBaseRepeat->setChecked(BaseRepeatFlag != 0);
}

void frmDownloadRivaRF::reject() {
    // Escape and Close leave the station alone: no closing while it is
    // talked to, nor while a dump runs (between its requests too); the busy
    // window's Cancel ends a dump.
    if (m_queue->isBusy() || m_download->isRunning()) return;
    QDialog::reject();
}

bool frmDownloadRivaRF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RivaRFPort && event->type() == QEvent::FocusOut)
        SaveCommPort(kPortKey,
                     RivaRFPort->currentIndex() >= 0 ? RivaRFPort->currentData().toInt() : 1);
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------ port and connection

void frmDownloadRivaRF::setStatusColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

void frmDownloadRivaRF::setNotConnected() {
    for (int i : {2, 4, 6, 8}) {
        lblRF[i]->setText(QStringLiteral("N/A"));
        lblRF[i]->setPalette(palette());
    }
    lblRF[9]->setText(LoadText(289));
    QPalette p = lblRF[9]->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    p.setColor(QPalette::Window, Qt::white);
    lblRF[9]->setPalette(p);
}

void frmDownloadRivaRF::RivaRFPort_Click() {
    setNotConnected();
    ConnectLogger();
}

void frmDownloadRivaRF::cmdRefreshRF_Click() {
    RivaRFPort_Click();
}

bool frmDownloadRivaRF::OpenLoggerPort(QString* error) {
    // A reply owed on the port left stays owed to that port: it may come
    // once the port is opened again, by this window or another.
    if (m_openPort > 0 && m_queue->owesReply()) PortsOwingAReply().insert(m_openPort);
    m_queue->ForgetOwedReply();
    m_link->close();
    m_openPort = 0;
    const int port = RivaRFPort->currentData().toInt();
    if (!m_link->open(port, error)) return false;
    m_openPort = port;
    // What reached the port while it was closed was discarded as it opened;
    // a reply still on its way is dropped when it comes.
    if (PortsOwingAReply().remove(port)) m_queue->OweReply();
    return true;
}

bool frmDownloadRivaRF::WarnIfPortClosed() {
    if (m_link->isOpen()) return false;
    ShowUserMessage(MessageIcon::Critical, QStringLiteral("Port Error"),
                    QStringLiteral("Open port first!"));
    return true;
}

void frmDownloadRivaRF::giveUpRunningBatch() {
    // A new command set starts clean. What still runs ends as by its
    // Cancel (a dump says how far it came), without the step that was to
    // follow it; a request that awaits its reply owes it, and the new set
    // waits until that reply has come and been dropped, or the line stayed
    // quiet for a reply timeout.
    if (m_queue->isBusy()) {
        m_afterBatch = {};
        m_queue->Cancel();
    }
    m_queue->ClearCommandQueue();
}

void frmDownloadRivaRF::ConnectLogger() {
    giveUpRunningBatch();
    // Whatever answers now may be another station: the last dump's clear
    // is no longer offered, and the import says why.
    if (m_dumpComplete) m_offerEndedByConnection = true;
    endClearOffer();
    m_connectedLoggerId.clear();
    if (RivaRFPort->currentIndex() < 0) {
        ShowUserMessage(MessageIcon::Critical, QStringLiteral("Comm Port Error"),
                        QStringLiteral("Please Select Comm Port!"));
        RivaRFPort->setFocus();
        return;
    }
    QString why;
    if (!OpenLoggerPort(&why)) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(), why);
        return;
    }
    m_groupsReplied.clear();
    updateLoggerButton();
    m_queue->AddCommand(QStringLiteral("*VER?"));
    m_queue->AddCommand(QStringLiteral("*TIME?"));
    for (int g = 1; g <= kRfGroupCount; ++g)
        m_queue->AddCommand(QStringLiteral("*Group?"), false, QString::number(g));
    sendBatch();
}

void frmDownloadRivaRF::sendBatch(std::function<void()> then) {
    m_afterBatch = std::move(then);
    m_queue->SendCommands();
}

void frmDownloadRivaRF::onBatchFinished() {
    // In this order: the dump learns first whether the batch cut it short
    // (and then says so itself); the window becomes active again, as after
    // every wait; then what the batch's command has still to do, unless the
    // station left a command unanswered.
    const bool dumpCutShort = m_download->BatchFinished();
    const bool checking = std::exchange(m_checkingBeforeClear, false);
    Form_Activate();
    reportIgnoredIds();
    auto then = std::exchange(m_afterBatch, {});
    const CommandQueue::BatchEnd end = m_queue->lastBatchEnd();
    if (checking && end != CommandQueue::BatchEnd::RanEmpty) {
        // The check before the clear did not end: the station is not cleared.
        endClearOffer();
        ShowUserMessage(end == CommandQueue::BatchEnd::NoReply ? MessageIcon::Critical
                                                               : MessageIcon::Information,
                        LoadText(286),
                        LoadText(end == CommandQueue::BatchEnd::NoReply ? 2375 : 2383));
        return;
    }
    if (end == CommandQueue::BatchEnd::NoReply) {
        if (!dumpCutShort) ShowUserMessage(MessageIcon::Critical, ProgramTitle(), LoadText(1950));
        return;
    }
    if (then) then();
}

// ------------------------------------------------------------ replies

void frmDownloadRivaRF::UpdateFormTime(const QString& clockDigits) {
    lblRF[2]->setText(RfClockText(clockDigits));
    const bool off = RfClockIsOff(clockDigits, Now());
    setStatusColour(lblRF[2], off ? QColor(Qt::red) : palette().color(QPalette::ButtonText));
}

void frmDownloadRivaRF::UpdateFormVersion(const QString& model, const QString& software,
                                          const QString& loggerId) {
    lblRF[4]->setText(model);
    lblRF[6]->setText(software);
    lblRF[8]->setText(loggerId);
    lblRF[9]->setText(QStringLiteral("Connected"));
    setStatusColour(lblRF[9], Qt::blue);
    if (!m_checkingBeforeClear)
        m_connectedLoggerId = loggerId;
    else if (takeCheckReply(CheckReply::Version) && !m_checkOutOfStep)
        m_checkedLoggerId = loggerId;
}

bool frmDownloadRivaRF::takeCheckReply(CheckReply kind) {
    if (!m_checkingBeforeClear) return false;
    // Replies carry no request: one of another kind than the check awaits
    // next (a late copy of an earlier reply, one nobody asked for) puts
    // every later one out of step with its question.
    if (m_checkAwaited.isEmpty() || m_checkAwaited.takeFirst() != kind) m_checkOutOfStep = true;
    return true;
}

void frmDownloadRivaRF::StartDownload(const QStringList& items) {
    if (takeCheckReply(CheckReply::Count))
        m_checkedCount = RfEventCount(items);
    else
        m_download->StartDownload(items);
}

void frmDownloadRivaRF::UpdateFormLoad(const QStringList& items, const QString&) {
    if (takeCheckReply(CheckReply::Record))
        m_checkedRecords.append(RfRecordKey(items));  // empty: no event there
    else
        m_download->UpdateFormLoad(items);
}

void frmDownloadRivaRF::ReplyCut() {
    if (takeCheckReply(CheckReply::Record))
        m_checkOutOfStep = true;
    else
        m_download->ReplyCut();
}

void frmDownloadRivaRF::UpdateFormGroup(const QStringList& items) {
    const RfGroupReply reply = m_groups.UpdateFormGroup(items);
    if (reply.group > 0) m_groupsReplied.insert(reply.group);
    m_ignoredIds += reply.ignoredIds;
    updateLoggerButton();
}

void frmDownloadRivaRF::reportIgnoredIds() {
    if (m_ignoredIds == 0) return;
    ShowUserMessage(MessageIcon::Warning, ProgramTitle(), LoadText(1952).arg(m_ignoredIds));
    m_ignoredIds = 0;
}

void frmDownloadRivaRF::updateLoggerButton() {
    // Only a set-up read whole may be written back.
    cmdSaveLogger->setEnabled(m_groupsReplied.size() == kRfGroupCount);
}

// ------------------------------------------------------------ clock and memory

void frmDownloadRivaRF::cmdResetTime_Click() {
    if (!AskYesNo()(this, QStringLiteral("Time Sync"),
                    QStringLiteral("Syncronize Date & Time with PC?"), {}))
        return;
    if (WarnIfPortClosed()) return;
    m_queue->AddCommand(QStringLiteral("*TIME"), false, RfTimeArgument(Now()));
    m_queue->AddCommand(QStringLiteral("*TIME?"));
    sendBatch();
}

bool frmDownloadRivaRF::confirmClear() {
    // After a dump that rested on records some events gave between them,
    // the question names them: clearing may delete a reading never given.
    // In the farmer's language, as the import's question before it is.
    QString question = LoadText(2429);
    if (!m_clearNote.text.isEmpty()) question += crlf() + crlf() + m_clearNote.text;
    return !WarnIfPortClosed() && AskYesNo()(this, LoadText(286), question, m_clearNote.details);
}

void frmDownloadRivaRF::cmdRFClear_Click() {
    if (confirmClear()) sendClear();
}

void frmDownloadRivaRF::ClearDumpedLogger() {
    if (!confirmClear()) return;
    m_queue->setStopNow(false);
    m_checkedLoggerId.clear();
    m_checkedCount = -1;
    m_checkedRecords.clear();
    m_checkOutOfStep = false;
    m_checkAwaited = {CheckReply::Version};
    m_queue->AddCommand(QStringLiteral("*VER?"));
    // Its first and last event: a full station that dropped its oldest
    // event to log a new one keeps its count.
    if (m_dumped.count > 0) {
        m_queue->AddCommand(QStringLiteral("*EVENT"), false, QStringLiteral("0"));
        m_checkAwaited << CheckReply::Record;
    }
    if (m_dumped.count > 1) {
        m_queue->AddCommand(QStringLiteral("*EVENT"), false, QString::number(m_dumped.count - 1));
        m_checkAwaited << CheckReply::Record;
    }
    // The count last, and the clear at once after its answer: a reading
    // logged after the last event's answer shows in it.
    m_queue->AddCommand(QStringLiteral("*LOAD?"));
    m_checkAwaited << CheckReply::Count;
    m_checkingBeforeClear = true;
    sendBatch([this] { clearAfterCheck(); });
}

void frmDownloadRivaRF::clearAfterCheck() {
    if (!clearingOffered()) {
        // A reply came during the check that nothing had asked for.
        ShowUserMessage(MessageIcon::Warning, LoadText(286), LoadText(2350));
        return;
    }
    const RfStationNow now{m_checkedLoggerId, m_checkedCount, m_checkedRecords.value(0),
                           m_checkedRecords.value(m_checkedRecords.size() > 1 ? 1 : 0),
                           m_checkOutOfStep || !m_checkAwaited.isEmpty()};
    const RfClearCheck check = CheckBeforeClear(m_dumped, now);
    if (check != RfClearCheck::Same) {
        endClearOffer();
        ShowUserMessage(MessageIcon::Warning, LoadText(286),
                        ClearRefusedText(check, m_dumped, now));
        return;
    }
    sendClear();
}

void frmDownloadRivaRF::endClearOffer() {
    m_dumpComplete = false;
    m_awaitingImport.clear();
    m_lastDumpEnded = false;
    m_clearNote = {};
}

void frmDownloadRivaRF::sendClear() {
    m_queue->setStopNow(false);
    m_queue->AddCommand(QStringLiteral("*CLEAR"));
    endClearOffer();
    sendBatch([this] {
        m_queue->AddCommand(QStringLiteral("*TIME"), false, RfTimeArgument(Now()));
        m_queue->AddCommand(QStringLiteral("*TIME?"));
        sendBatch();
    });
}

void frmDownloadRivaRF::chkBaseRepeat_Click() {
    BaseRepeatFlag = chkBaseRepeat->isChecked() ? 1 : 0;
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QStringLiteral("BaseRepeat"),
                QString::number(BaseRepeatFlag));
    close();
}

// ------------------------------------------------------------ dump and import

void frmDownloadRivaRF::cmdRFDump_Click() {
    if (m_groups.isEmpty()) {
        // Empty only when the station told so: a set-up never read whole
        // means it did not answer.
        if (m_groupsReplied.size() < kRfGroupCount) {
            if (WarnIfPortClosed()) return;
            ShowUserMessage(MessageIcon::Critical, ProgramTitle(), LoadText(1950));
            return;
        }
        ShowUserMessage(MessageIcon::Critical, QStringLiteral("Logger is Empty!"),
                        QStringLiteral("There are no linked profiles on the logger to retrieve "
                                       "data for!"));
        return;
    }
    if (WarnIfPortClosed()) return;
    giveUpRunningBatch();
    m_queue->setStopNow(false);
    endClearOffer();
    m_offerEndedByConnection = false;
    m_dumped = {m_connectedLoggerId, 0, {}, {}};
    m_download->RequestEventCount();
}

void frmDownloadRivaRF::onDumpFinished(bool complete) {
    ListDownloadedFiles();
    m_lastDumpEnded = true;
    if (complete) {
        m_dumpComplete = true;
        m_dumped.count = m_download->eventCount();
        m_dumped.first = m_download->recordAt(0);
        m_dumped.last = m_download->recordAt(m_dumped.count - 1);
        m_awaitingImport = m_download->writtenProfiles();
        return;
    }
    if (m_download->lastDumpCancelled()) {
        // The farmer stopped it: how far it came, and where its readings are.
        const RfMessage cancelled = DownloadCancelledText(*m_download);
        ShowUserMessage(MessageIcon::Information, LoadText(282), cancelled.text, cancelled.details);
        return;
    }
    if (m_download->lastDumpRestsOnRepeats()) {
        // Every event answered, but some gave one record between them: the
        // user learns which, that all is stored, and that only Clear Logger
        // clears the station; its question names them again.
        const RfMessage twice = RestsOnRepeatsText(*m_download);
        m_clearNote = ClearAfterRepeatsNote(m_download->repeats());
        ShowUserMessage(MessageIcon::Information, LoadText(282), twice.text, twice.details);
        return;
    }
    const RfMessage incomplete = DownloadIncompleteText(*m_download);
    ShowUserMessage(MessageIcon::Warning, LoadText(282), incomplete.text, incomplete.details);
}

QString frmDownloadRivaRF::whyNoClearOffered() const {
    // A dump that ended complete may have been taken back by a reply that
    // came after it, or its offer ended with a new connection.
    if (m_dumpComplete && m_download->completenessTakenBack()) return LoadText(2350);
    if (m_offerEndedByConnection) return LoadText(2364);
    if (m_dumpComplete && !m_awaitingImport.isEmpty()) return LoadText(2378);
    if (m_lastDumpEnded && m_download->lastDumpRestsOnRepeats()) return LoadText(2376);
    if (m_lastDumpEnded && !m_download->lastDumpComplete()) return LoadText(2377);
    return {};
}

bool frmDownloadRivaRF::clearingOffered() const {
    return m_dumpComplete && m_download->lastDumpComplete() && m_awaitingImport.isEmpty();
}

void frmDownloadRivaRF::ListDownloadedFiles() {
    FillReadingsFileList(lstProfiles, m_dataFolder, QStringLiteral(".CSV"),
                         ListedFiles::ProfileNamed);
}

void frmDownloadRivaRF::cmdRFImport_Click() {
    // Not while a dump runs: its files are not written whole yet (the busy
    // window stands in front of the button, as it does for every wait).
    if (m_download->isRunning()) return;
    QList<RfImportFile> ticked;
    for (const DownloadedFile& f : TickedProfileFiles(lstProfiles))
        ticked.append({f.listText, f.fileName});
    if (ticked.isEmpty()) return;
    if (!IsDatabaseConnectionOpen()) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(), LoadText(1785));
        return;
    }
    const RfImportResult result =
        RunRfImport(DbConnection(), m_dataFolder, ticked, chkAutoAddProfile->isChecked(),
                    chkWarnBatt->isChecked());
    if (!result.started) return;
    m_awaitingImport -= result.imported;
    if (result.batchError)
        ShowUserMessage(MessageIcon::Information, QStringLiteral("Errors in file!"),
                        QStringLiteral("There were some errors in the file. These records were "
                                       "not imported!"));
    ListDownloadedFiles();
    const QString finished = LoadText(2426) + result.lowBattery + result.summary;
    // Clearing is offered only when everything the logger gave is stored.
    if (!clearingOffered()) {
        // Say why no clear is offered.
        const QString why = whyNoClearOffered();
        ShowUserMessage(MessageIcon::Information, LoadText(2427),
                        why.isEmpty() ? finished : finished + crlf() + crlf() + why);
        return;
    }
    if (AskYesNo()(this, LoadText(2427), finished + crlf() + LoadText(2428), {}))
        ClearDumpedLogger();
}

void ShowDownloadRivaRF(QWidget* parent) {
    frmDownloadRivaRF window(parent);
    window.exec();
}

}  // namespace tilm
