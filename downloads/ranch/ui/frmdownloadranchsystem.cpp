#include "frmdownloadranchsystem.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QVBoxLayout>

#include "clock.h"
#include "commportlist.h"
#include "frmprogressimport.h"
#include "mainmenu.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "programfolder.h"
#include "ranchimport.h"
#include "ranchsettings.h"
#include "ranchstorecheck.h"
#include "readingsfilelist.h"
#include "readingsimport.h"
#include "seriallink.h"
#include "twips.h"
#include "usersettings.h"
#include "vdataconvert.h"

namespace tilm {

namespace {

const QString kPortKey = QStringLiteral("ranchsystemcomm");
constexpr int kBallWidth = 240;  // twips
constexpr int kBallFrom = 720;
constexpr int kBallTo = 2535;
// A reply the console was still printing is given up after this much
// silence: longer than the pauses a console makes inside a reply.
constexpr int kQuietMs = 1500;

QLabel* Caption(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

// The unit's clock as its "date" reply gives it (the date, then the time,
// in the forms of its table's rows); none when it reads otherwise.
QDateTime UnitClockOf(const QString& text) {
    const QStringList parts = text.simplified().split(QLatin1Char(' '));
    QDate date;
    QTime time;
    if (parts.size() < 2 || !ParseVdataDate(parts[0].toLatin1(), date) ||
        !ParseVdataTime(parts[1].toLatin1(), time))
        return QDateTime();
    return QDateTime(date, time);
}

}  // namespace

frmDownloadRanchSystem::frmDownloadRanchSystem(QWidget* parent, SerialLink* link)
    : QDialog(parent),
      m_link(link ? link : new QSerialLink(this)),
      m_queue(m_protocol, *this, this) {
    setObjectName(QStringLiteral("frmDownloadRanchSystem"));
    setWindowTitle(QStringLiteral("Tilmarvex - Ranch System Utility"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (parent) setWindowIcon(parent->window()->windowIcon());
    buildControls();

    m_queue.setLink(m_link);
    m_protocol.setQueue(&m_queue);
    m_protocol.setLogs(&m_logs);
    m_protocol.password = [this] { return txtPassw->text(); };
    askYesNo = [this](const QString& title, const QString& text) {
        return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    askPassword = [this](const QString& question, QString& password) {
        QInputDialog dialog(this);
        dialog.setWindowTitle(LoadText(2015));
        dialog.setLabelText(question);
        dialog.setTextEchoMode(QLineEdit::Password);
        // The question in a few lines of a readable width.
        if (auto* label = dialog.findChild<QLabel*>()) {
            label->setWordWrap(true);
            label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 60);
        }
        if (dialog.exec() != QDialog::Accepted) return false;
        password = dialog.textValue();
        return true;
    };
    // Asked once the reply is handled, outside the queue's receiving.
    connect(&m_protocol, &RanchConsoleProtocol::passwordWanted, this,
            &frmDownloadRanchSystem::AskForPassword, Qt::QueuedConnection);
    connect(&m_protocol, &RanchConsoleProtocol::dateTimeRead, lblRF[2], &QLabel::setText);
    // The unit's clock says where its table should end: as its reply to
    // "date" gives it on this connection, none when that reply cannot be
    // read (a reply without its label fails a login, so no dump follows it).
    connect(&m_protocol, &RanchConsoleProtocol::dateTimeRead, this, [this](const QString& text) {
        m_unitClock = UnitClockOf(text);
        m_unitClockReadAt = SteadyMs();
    });
    connect(&m_protocol, &RanchConsoleProtocol::unitIdRead, lblRF[4], &QLabel::setText);
    connect(&m_protocol, &RanchConsoleProtocol::unitIdRead, this,
            [this](const QString&, const QString& whole) {
                m_unitId = whole;
                if (m_clearCheckAsks > 0) m_checkedUnit = whole;
            });
    connect(&m_protocol, &RanchConsoleProtocol::batteryRead, lblRF[7], &QLabel::setText);
    connect(&m_protocol, &RanchConsoleProtocol::connected, this, [this] { showConnection(true); });
    // A login that failed is no connection, whatever was shown before it.
    // Its own message follows and says all: the wait ends without a word.
    connect(&m_protocol, &RanchConsoleProtocol::loginFailed, this, [this] {
        showConnection(false);
        EndWaitWithoutReply(false);
    });
    // A unit that answered its reads, none with its label, is not connected
    // either: said as a failed login is, with what to do.
    connect(&m_protocol, &RanchConsoleProtocol::notConnected, this, [this] {
        showConnection(false);
        ShowUserMessage(MessageIcon::Critical, LoadText(2042),
                        LoadText(2041) + QStringLiteral("\n\n") + LoadText(2039));
    });
    // The unit's clock is taken as it was when the dump was asked: a table
    // that takes minutes to print has its end no later for it.
    connect(&m_protocol, &RanchConsoleProtocol::captureStarted, this,
            [this] { m_dumpAskedAt = SteadyMs(); });
    connect(&m_protocol, &RanchConsoleProtocol::captureComplete, this,
            [this](const QByteArray& reply) { EndDumpProcess(reply); });
    connect(&m_protocol, &RanchConsoleProtocol::commandSetDone, this, [this] {
        if (IsWaiting()) frmProgress_Deactivate();
        // Decided once the reply is handled, outside the queue's receiving.
        if (m_clearCheckAsks > 0)
            QMetaObject::invokeMethod(this, &frmDownloadRanchSystem::clearAfterCheck,
                                      Qt::QueuedConnection);
    });
    m_quiet = new QTimer(this);
    m_quiet->setSingleShot(true);
    m_quiet->setInterval(kQuietMs);
    connect(m_quiet, &QTimer::timeout, this, &frmDownloadRanchSystem::LineWentQuiet);
    connect(m_link, &SerialLink::received, this, [this] {
        if (m_quiet->isActive()) m_quiet->start();
    });
    Form_Load();
}

frmDownloadRanchSystem::~frmDownloadRanchSystem() {
    Form_Unload();
}

void frmDownloadRanchSystem::buildControls() {
    auto* top = new QVBoxLayout(this);
    lblZyvo = NewHeadingLabel(QStringLiteral("lblZyvo"), this);
    top->addWidget(lblZyvo);

    const char* captions[] = {"Comm Port",     "Date / Time", nullptr, "Logger ID", nullptr,
                              "Unit Password", "Batterry",    nullptr, nullptr,     nullptr};
    for (int i = 0; i < 10; ++i) {
        lblRF[i] =
            Caption(captions[i] ? QString::fromLatin1(captions[i]) : QStringLiteral("N/A"), this);
        lblRF[i]->setObjectName(QStringLiteral("lblRF_%1").arg(i));
    }
    RivaRFPort = new QComboBox(this);
    RivaRFPort->setObjectName(QStringLiteral("RivaRFPort"));
    FillCommPortList(RivaRFPort);
    RivaRFPort->installEventFilter(this);
    lblRF[0]->setBuddy(RivaRFPort);
    cmdRefreshRF = new QPushButton(QStringLiteral("&Refresh"), this);
    cmdRefreshRF->setObjectName(QStringLiteral("cmdRefreshRF"));
    cmdRefreshRF->setToolTip(QStringLiteral("Download data from logger to PC"));
    lblRF[9]->setAlignment(Qt::AlignCenter);
    lblRF[9]->setFrameShape(QFrame::Box);
    lblRF[9]->setAutoFillBackground(true);
    QPalette white = lblRF[9]->palette();
    white.setColor(QPalette::Window, Qt::white);
    lblRF[9]->setPalette(white);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(windowIcon().pixmap(Twips(1200, this)));
    Image1->setMinimumSize(Twips(1575, this), Twips(1575, this, true));
    chkBaseRepeat = new QCheckBox(QStringLiteral("Base Station"), this);
    chkBaseRepeat->setObjectName(QStringLiteral("chkBaseRepeat"));
    chkBaseRepeat->setLayoutDirection(Qt::RightToLeft);
    chkBaseRepeat->setToolTip(QStringLiteral(
        "Select when connected to permanent Base Station to collect data every 15 minutes"));
    chkLog = new QCheckBox(QStringLiteral("Log to file"), this);
    chkLog->setObjectName(QStringLiteral("chkLog"));
    chkLog->setLayoutDirection(Qt::RightToLeft);
    txtPassw = new QLineEdit(this);
    txtPassw->setObjectName(QStringLiteral("txtPassw"));
    txtPassw->setEchoMode(QLineEdit::Password);
    lblRF[5]->setBuddy(txtPassw);
    // Typed into the box, a password a unit refused may go out again.
    connect(txtPassw, &QLineEdit::textEdited, this,
            [](const QString& text) { TypedRanchPassword(text); });

    auto* grid = new QGridLayout;
    grid->addWidget(lblRF[0], 0, 0);
    grid->addWidget(RivaRFPort, 0, 1);
    grid->addWidget(cmdRefreshRF, 0, 2);
    grid->addWidget(lblRF[1], 1, 0);
    grid->addWidget(lblRF[2], 1, 1);
    grid->addWidget(chkBaseRepeat, 1, 2);
    grid->addWidget(lblRF[3], 2, 0);
    grid->addWidget(lblRF[4], 2, 1);
    grid->addWidget(chkLog, 2, 2);
    grid->addWidget(lblRF[6], 3, 0);
    grid->addWidget(lblRF[7], 3, 1);
    grid->addWidget(lblRF[5], 4, 0);
    grid->addWidget(txtPassw, 4, 1);
    grid->setColumnStretch(1, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(lblRF[9]);
    right->addWidget(Image1, 1);
    lblRF[8]->hide();
    auto* upper = new QHBoxLayout;
    upper->addLayout(grid, 1);
    upper->addLayout(right);
    top->addLayout(upper);

    frmDownload = new QGroupBox(QStringLiteral("Download Data"), this);
    frmDownload->setObjectName(QStringLiteral("frmDownload"));
    lstProfiles = new QListWidget(frmDownload);
    lstProfiles->setObjectName(QStringLiteral("lstProfiles"));
    cmdRFDump = new QPushButton(QStringLiteral("&Dump Logger"), frmDownload);
    cmdRFDump->setObjectName(QStringLiteral("cmdRFDump"));
    cmdRFDump->setToolTip(QStringLiteral("Download data from logger to temp list"));
    cmdRFImport = new QPushButton(QStringLiteral("&Import to Database"), frmDownload);
    cmdRFImport->setObjectName(QStringLiteral("cmdRFImport"));
    cmdRFImport->setToolTip(QStringLiteral("Import temp data to database"));
    cmdRFClear = new QPushButton(QStringLiteral("&Clear Logger"), frmDownload);
    cmdRFClear->setObjectName(QStringLiteral("cmdRFClear"));
    cmdRFClear->setToolTip(QStringLiteral("Clear data on logger"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdRFDump);
    buttons->addWidget(cmdRFImport);
    buttons->addWidget(cmdRFClear);
    buttons->addStretch();
    auto* download = new QHBoxLayout(frmDownload);
    download->addWidget(lstProfiles, 1);
    download->addLayout(buttons);

    frmProgress = new QGroupBox(QStringLiteral("Progress"), this);
    frmProgress->setObjectName(QStringLiteral("frmProgress"));
    ProgressTime = new QLabel(frmProgress);
    ProgressTime->setObjectName(QStringLiteral("ProgressTime"));
    ProgressTime->setAlignment(Qt::AlignCenter);
    QPalette blue = ProgressTime->palette();
    blue.setColor(QPalette::WindowText, Qt::darkBlue);
    ProgressTime->setPalette(blue);
    auto* track = new QWidget(frmProgress);
    track->setFixedHeight(Twips(kBallWidth, this, true) + 2);
    picBall = new QLabel(track);
    picBall->setObjectName(QStringLiteral("picBall"));
    picBall->setToolTip(QStringLiteral("Toggles Port"));
    picBall->setFixedSize(Twips(kBallWidth, this), Twips(kBallWidth, this, true));
    picBall->setStyleSheet(QStringLiteral("background: darkblue; border-radius: %1px;")
                               .arg(Twips(kBallWidth, this) / 2));
    lblCommand = new QLabel(frmProgress);
    lblCommand->setObjectName(QStringLiteral("lblCommand"));
    lblCommand->setAlignment(Qt::AlignCenter);
    lblCommand->setFrameShape(QFrame::Box);
    lblCommand->setPalette(blue);
    CancelProgress = new QPushButton(QStringLiteral("Cancel"), frmProgress);
    CancelProgress->setObjectName(QStringLiteral("CancelProgress"));
    auto* progress = new QVBoxLayout(frmProgress);
    progress->addWidget(ProgressTime);
    progress->addWidget(track);
    progress->addWidget(lblCommand);
    progress->addWidget(CancelProgress, 0, Qt::AlignCenter);
    progress->addStretch();
    frmProgress->setMinimumWidth(Twips(kBallTo + 600, this));
    // The frame keeps its place while hidden, as it has a fixed place in the window.
    QSizePolicy keep = frmProgress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    frmProgress->setSizePolicy(keep);
    frmProgress->hide();

    auto* lower = new QHBoxLayout;
    lower->addWidget(frmDownload, 1);
    lower->addWidget(frmProgress, 1);
    top->addLayout(lower, 1);
    cmdClose = new QPushButton(LoadText(2050), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    // No closing while the unit is talked to: the button follows the frame.
    frmProgress->installEventFilter(this);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(cmdClose);
    top->addLayout(closeRow);

    BallTimer = new QTimer(this);
    BallTimer->setInterval(20);
    ProgressTimer = new QTimer(this);
    ProgressTimer->setInterval(1000);
    tmrTimeout = new QTimer(this);
    tmrTimeout->setTimerType(Qt::PreciseTimer);  // the unit's full reply time
    connect(BallTimer, &QTimer::timeout, this, &frmDownloadRanchSystem::BallTimer_Timer);
    connect(ProgressTimer, &QTimer::timeout, this, &frmDownloadRanchSystem::ProgressTimer_Timer);
    connect(tmrTimeout, &QTimer::timeout, this, &frmDownloadRanchSystem::tmrTimeout_Timer);

    connect(cmdRefreshRF, &QPushButton::clicked, this, &frmDownloadRanchSystem::cmdRefreshRF_Click);
    connect(RivaRFPort, &QComboBox::activated, this, &frmDownloadRanchSystem::RivaRFPort_Click);
    connect(cmdRFDump, &QPushButton::clicked, this, &frmDownloadRanchSystem::cmdRFDump_Click);
    connect(cmdRFClear, &QPushButton::clicked, this, &frmDownloadRanchSystem::cmdRFClear_Click);
    connect(cmdRFImport, &QPushButton::clicked, this, &frmDownloadRanchSystem::cmdRFImport_Click);
    connect(chkBaseRepeat, &QCheckBox::clicked, this, &frmDownloadRanchSystem::chkBaseRepeat_Click);
    connect(chkLog, &QCheckBox::clicked, this, &frmDownloadRanchSystem::chkLog_Click);
    connect(CancelProgress, &QPushButton::clicked, this,
            &frmDownloadRanchSystem::CancelProgress_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmDownloadRanchSystem::reject);

    resize(std::max(Twips(7485, this), sizeHint().width()),
           std::max(Twips(5355, this, true), sizeHint().height()));
    setMinimumSize(sizeHint());
}

QString frmDownloadRanchSystem::CapturePath() {
    return ProgramFolder() + QStringLiteral("/vdata-sample-output.txt");
}

// ---- loading and unloading ----------------------------------------------

void frmDownloadRanchSystem::Form_Load() {
    tmrTimeout->setInterval(RanchReplyTimeout());
    const RanchPasswordRead saved = ReadRanchPassword();
    txtPassw->setText(saved.password);
    // The unit may still be logged in with it from an earlier window, and
    // echo it late: every file masks it from the start.
    m_protocol.KnowPassword(saved.password);
    m_passwordLoaded = saved.password;
    m_passwordUnread = saved.keyringUnreadable;
    if (m_passwordUnread) ShowUserMessage(MessageIcon::Warning, ProgramTitle(), LoadText(2002));
    DataDir = RivasondeDataFolder();
    m_queue.ClearCommandQueue();
    frmProgress->hide();
    showConnection(false);
    SelectSavedPort(RivaRFPort, kPortKey);
    // Selecting the saved port counts as choosing it: connect at once.
    if (RivaRFPort->currentIndex() >= 0) RivaRFPort_Click();
}

void frmDownloadRanchSystem::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_Activate();
}

void frmDownloadRanchSystem::Form_Activate() {
    lblZyvo->setText(QStringLiteral("Ranch Systems Download Utility (") + VersionText() +
                     QStringLiteral(")"));
    ListDownloadedFiles();
    chkBaseRepeat->setChecked(BaseRepeatRanchFlag == 1);
}

void frmDownloadRanchSystem::done(int result) {
    Form_Unload();
    QDialog::done(result);
}

void frmDownloadRanchSystem::Form_Unload() {
    if (m_unloaded) return;
    m_unloaded = true;
    // The next window of this run masks it too, whatever it loads.
    RememberRanchPassword(txtPassw->text());
    // A password the keyring holds but did not give is not replaced by the
    // factory password shown in its place.
    if (!m_passwordUnread || txtPassw->text() != RanchFactoryPassword()) {
        // Said when a password the user typed is kept for this run only,
        // once per run.
        const bool typed = !txtPassw->text().isEmpty() && txtPassw->text() != m_passwordLoaded;
        if (SaveRanchPassword(txtPassw->text()) == RanchPasswordKept::ForThisRun && typed &&
            TakeRanchRunOnlyWarning())
            ShowUserMessage(MessageIcon::Warning, ProgramTitle(), LoadText(2001));
    }
    m_logs.close();
    frmProgress_Deactivate();
    m_protocol.EndCapture();
    m_queue.ClearCommandQueue();
    m_link->close();
}

void frmDownloadRanchSystem::reject() {
    if (IsWaiting() || m_queue.isBusy()) return;
    QDialog::reject();
}

bool frmDownloadRanchSystem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == frmProgress && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        cmdClose->setEnabled(event->type() == QEvent::Hide);
    if (watched == RivaRFPort && event->type() == QEvent::FocusOut) {
        const QVariant port = RivaRFPort->currentData();
        SaveCommPort(kPortKey, port.isValid() ? port.toInt() : 6);
    }
    return QDialog::eventFilter(watched, event);
}

// ---- connecting ----------------------------------------------------------

void frmDownloadRanchSystem::showConnection(bool connected) {
    lblRF[9]->setText(connected ? QStringLiteral("Connected") : QStringLiteral("Not Connected"));
    QPalette p = lblRF[9]->palette();
    p.setColor(QPalette::WindowText, connected ? Qt::blue : Qt::red);
    lblRF[9]->setPalette(p);
}

void frmDownloadRanchSystem::cmdRefreshRF_Click() {
    // The offer to clear belongs to the unit dumped and the moment of its
    // dump: a new connection may reach another unit, or the same one with
    // new readings, and ends it.
    if (m_dumpComplete || m_dumpConnection == m_connections) m_noClear = NoClear::Connection;
    endClearingOffer();
    m_unitId.clear();
    m_unitClock = QDateTime();
    for (int i : {2, 4, 7}) lblRF[i]->setText(QStringLiteral("N/A"));
    showConnection(false);
    ConnectLogger();
}

void frmDownloadRanchSystem::RivaRFPort_Click() {
    cmdRefreshRF_Click();
}

void frmDownloadRanchSystem::ConnectLogger() {
    if (RivaRFPort->currentIndex() < 0) {
        ShowUserMessage(MessageIcon::Critical, QStringLiteral("Comm Port Error"),
                        QStringLiteral("Please Select Comm Port!"));
        RivaRFPort->setFocus();
        return;
    }
    const int port = RivaRFPort->currentData().toInt();
    // A new connection may reach another unit, on the same port too: what
    // the last one asked for says nothing of it. The empty line tells
    // whether this one asks for its password.
    m_protocol.OtherUnit();
    ++m_connections;
    QString why;
    if (!m_link->open(port, &why)) {
        ShowUserMessage(MessageIcon::Critical, ApplicationTitle(), why);
        return;
    }
    for (const char* command : {"", "date", "batt", "config rsuid"})
        m_queue.AddCommand(QString::fromLatin1(command));
    SendCommandSet();
}

// A command set goes out at once, unless the console may still be printing
// the reply to an earlier command (a Cancel does not stop it): then the set
// waits, with the progress frame shown, until that reply ends with its
// prompt (the queue then sends the set) or the line has been quiet for a
// while. A set added while another runs goes out behind it.
void frmDownloadRanchSystem::SendCommandSet() {
    if (m_queue.isBusy()) return;
    if (!m_protocol.replyPending()) {
        m_queue.SendCommands();
        return;
    }
    if (!IsWaiting()) frmProgress_Activate();
    if (!m_quiet->isActive()) m_quiet->start();
}

void frmDownloadRanchSystem::LineWentQuiet() {
    if (m_queue.isBusy() || !m_protocol.replyPending()) return;
    m_protocol.AbandonReply();
    if (!m_queue.isEmpty()) m_queue.SendCommands();
}

void frmDownloadRanchSystem::AskForPassword() {
    if (!m_protocol.awaitingPassword()) return;
    // No reply is awaited while the farmer is asked: the command set waits.
    m_queue.EndWait();
    // The unit refused the password in the box, or still waits since an
    // earlier question.
    const QString question = m_protocol.passwordRefused()        ? LoadText(2006)
                             : m_protocol.passwordWantedBefore() ? LoadText(2016)
                                                                 : LoadText(2014);
    QString typed;
    if (!askPassword(question, typed) || RanchPasswordText(typed).isEmpty()) {
        // Nothing is sent: the commands held for the login are dropped, and
        // a check before the clear after an import ends with them.
        m_protocol.DropHeldCommands();
        if (m_clearCheckAsks > 0) endClearingOffer();
        return;
    }
    // The unit is logged in first, then what the farmer asked for is done;
    // a password typed again may go out although a unit refused it.
    TypedRanchPassword(typed);
    txtPassw->setText(typed);
    m_protocol.ResumeHeldCommands();
    SendCommandSet();
}

bool frmDownloadRanchSystem::CheckPortIsOpen() {
    if (m_link->isOpen()) return true;
    ShowUserMessage(MessageIcon::Critical, QStringLiteral("Port Error"),
                    QStringLiteral("Open port first!"));
    return false;
}

// ---- dump, conversion and clearing -----------------------------------------

void frmDownloadRanchSystem::cmdRFDump_Click() {
    if (!CheckPortIsOpen()) return;
    RequestVdata();
}

void frmDownloadRanchSystem::RequestVdata() {
    endClearingOffer();
    m_noClear = NoClear::NotWhole;
    m_dumpConnection = m_connections;
    m_dumpedUnit = m_unitId;
    m_queue.ClearCommandQueue();
    m_queue.AddCommand(QStringLiteral("vdata"));
    m_protocol.RequestCapture(CapturePath());
    SendCommandSet();
}

void frmDownloadRanchSystem::EndDumpProcess(QByteArrayView reply, VdataConverter::CaptureEnd end) {
    ProgressStopMe();
    FormatVdataFile(reply, end);
    ListDownloadedFiles();
}

void frmDownloadRanchSystem::FormatVdataFile(QByteArrayView reply, VdataConverter::CaptureEnd end) {
    // The reply is converted before any message is shown: it is valid only
    // until the console's next bytes arrive.
    VdataConverter converter(DataDir);
    // A password echoed late inside the table is no broken row.
    for (const QByteArray& password : m_protocol.passwords()) converter.IgnoreEcho(password);
    // A row judged damaged that comes the same as at the dump before is the
    // unit's own: the farmer may have closed the window in between.
    converter.useRepeats(&RanchRunRepeats());
    // The unit's clock as read on this connection, moved on to the moment
    // "vdata" went out and to the end of the print: a unit may print the
    // rounds it reads while it prints. None when its last reply to "date"
    // could not be read: the conversion then doubts the table's end.
    if (m_unitClock.isValid())
        converter.setUnitClock(m_unitClock.addSecs((m_dumpAskedAt - m_unitClockReadAt) / 1000),
                               m_unitClock.addSecs((SteadyMs() - m_unitClockReadAt) / 1000));
    const bool converted = converter.ConvertVdataText(reply, end);
    // The logger is offered for clearing only after a dump whose every row
    // arrived and was converted. The offer belongs to the last dump: one
    // that is not whole ends it, whatever files of an earlier dump are
    // still listed. A unit that holds no readings has nothing to clear.
    endClearingOffer();
    const bool whole = converted && converter.wholeTable();
    // The unit's id as read on this connection: after a login inside the
    // dump's click it is read just before "vdata".
    if (!m_unitId.isEmpty()) m_dumpedUnit = m_unitId;
    // A table that came whole but holds readings that were not written:
    // readings of one minute, or short of a sensor no whole round shows.
    const bool heldBack = converted && converter.arrivedWhole() && !converter.wholeTable() &&
                          !converter.awaitsSecondDump() && converter.badDateRows() == 0;
    m_endDoubted = false;
    if (m_dumpConnection != m_connections) {
        m_noClear = NoClear::Connection;
    } else if (converter.awaitsSecondDump()) {
        m_noClear = NoClear::AwaitsSecondDump;
        m_endDoubted = !converter.needsSecondDump();
        m_endAfterClock = m_endDoubted && converter.endAfterUnitClock();
        m_clockUnread = converter.unitClockUnread();
    } else if (converted && !converter.missingRowsText().isEmpty()) {
        m_noClear = NoClear::MissingRows;
    } else if (heldBack) {
        m_noClear = NoClear::HeldBack;
        m_heldBackWhy = converter.heldBackClearText();
    } else if (!whole || converter.badDateRows() > 0)
        m_noClear = NoClear::NotWhole;
    else if (converter.emptyTable())
        m_noClear = NoClear::Done;
    else {
        // Once this offer ends (a clear, a check that refused it), the
        // next one needs a new dump.
        m_noClear = NoClear::Done;
        m_dumpComplete = true;
        m_awaitingImport = converter.writtenProfiles();
        m_dumpLines = converter.writtenLines();
    }
    // Rows converted as the unit printed them are named with whatever else
    // is said.
    QString asPrinted;
    if (const QList<qint64> rows = converter.rowsAsPrinted(); converted && !rows.isEmpty())
        asPrinted = LoadText(rows.size() == 1 ? 2030 : 2012).arg(RowNumbersText(rows));
    // So are readings left out for a sensor they lack as at the dump before,
    // and readings held back whole.
    for (const QString& note : {converter.missingRowsText(), converter.heldBackText()})
        if (converted && !note.isEmpty())
            asPrinted += (asPrinted.isEmpty() ? QString() : QStringLiteral("\n\n")) + note;
    const auto withAsPrinted = [&](const QString& text) {
        return asPrinted.isEmpty() ? text : text + QStringLiteral("\n\n") + asPrinted;
    };
    // Every reading held back, values and all, behind "Show Details...": the
    // farmer may have to write them down before a clear.
    const QString details = converted ? converter.heldBackDetails() : QString();
    if (!converted)
        ShowUserMessage(
            MessageIcon::Information, QStringLiteral("Errors in file!"),
            FileErrorText(CapturePath(), QStringLiteral("There was a major error in file ")));
    else if (!converter.tableBegan() && !m_protocol.unitAnswered())
        // Not a table cut short: a unit that is not logged in (one locked
        // out after failed logins, say) answers every line alike, so
        // dumping again cannot help.
        ShowUserMessage(MessageIcon::Warning, LoadText(282), LoadText(2040));
    else if (converter.awaitsSecondDump())
        // A table of one reading time, one that ends with all the rows of a
        // sensor, or one that ends long before the unit's clock: whole as
        // far as one dump can tell.
        ShowUserMessage(MessageIcon::Information, LoadText(282),
                        withAsPrinted(converter.secondDumpText()), details);
    else if (heldBack)
        // Every row arrived: the readings named were not written for what
        // they are, not for the line.
        ShowUserMessage(MessageIcon::Information, LoadText(282), asPrinted, details);
    else if (!whole)
        ShowUserMessage(MessageIcon::Warning, LoadText(282),
                        withAsPrinted(LoadText(2000).arg(converter.linesWritten())), details);
    else if (converter.badDateRows() > 0)
        ShowUserMessage(MessageIcon::Information, QStringLiteral("Errors in file!"),
                        withAsPrinted(LoadText(1606).arg(converter.badDateRows())), details);
    else if (converter.emptyTable())
        ShowUserMessage(MessageIcon::Information, LoadText(282), LoadText(2013));
    else if (!asPrinted.isEmpty())
        ShowUserMessage(MessageIcon::Information, LoadText(282), asPrinted, details);
}

bool frmDownloadRanchSystem::confirmClear() {
    // In the farmer's language, as the import's question before it is.
    return CheckPortIsOpen() && askYesNo(LoadText(286), LoadText(2429));
}

void frmDownloadRanchSystem::cmdRFClear_Click() {
    if (!confirmClear()) return;
    endClearingOffer();
    m_noClear = NoClear::Done;
    m_queue.AddCommand(QStringLiteral("DELETE"));
    SendCommandSet();
}

// Another unit may have been put on the port since the dump, without a new
// connection: the unit is asked for its id just before DELETE.
void frmDownloadRanchSystem::ClearDumpedUnit() {
    if (!confirmClear()) return;
    m_checkedUnit.clear();
    m_clearCheckAsks = 1;
    m_queue.AddCommand(QStringLiteral("config rsuid"));
    SendCommandSet();
}

void frmDownloadRanchSystem::clearAfterCheck() {
    // No check runs, or the offer ended meanwhile (Refresh, a dump, a
    // clear by hand).
    if (m_clearCheckAsks == 0) return;
    const QString now = m_checkedUnit.trimmed();
    if (now.isEmpty() && m_clearCheckAsks == 1) {
        // A unit that logged itself out meanwhile asks for the password
        // instead, and is given it: asked once more.
        m_clearCheckAsks = 2;
        m_queue.AddCommand(QStringLiteral("config rsuid"));
        SendCommandSet();
        return;
    }
    const QString dumped = m_dumpedUnit;
    endClearingOffer();
    if (now.isEmpty() || dumped.isEmpty()) {
        ShowUserMessage(MessageIcon::Warning, LoadText(286), LoadText(2011));
        return;
    }
    if (now != dumped) {
        ShowUserMessage(MessageIcon::Warning, LoadText(286), LoadText(2010).arg(now, dumped));
        return;
    }
    m_noClear = NoClear::Done;
    m_queue.AddCommand(QStringLiteral("DELETE"));
    SendCommandSet();
}

// ---- the readings files and their import ---------------------------------------

void frmDownloadRanchSystem::ListDownloadedFiles() {
    FillReadingsFileList(lstProfiles, DataDir, QStringLiteral(".CSV"), ListedFiles::ProfileNamed);
}

void frmDownloadRanchSystem::cmdRFImport_Click() {
    const QList<DownloadedFile> ticked = TickedProfileFiles(lstProfiles);
    if (ticked.isEmpty()) return;
    if (!IsDatabaseConnectionOpen()) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(), LoadText(1785));
        return;
    }
    const RanchBatch batch = ImportRanchFiles(DbConnection(), DataDir, ticked);
    if (!batch.ran) return;
    m_awaitingImport -= batch.imported;
    ListDownloadedFiles();
    // The box is in the farmer's language, as its counts and notes are.
    const QString finished = LoadText(2426) + batch.summary;
    const QString title = LoadText(2427);
    // Clearing is offered only when every reading the last dump gave is in
    // the season with the unit's values: DELETE deletes them all.
    if (!clearingOffered()) {
        const QString why = whyNoClearOffered();
        ShowUserMessage(MessageIcon::Information, title,
                        why.isEmpty() ? finished : finished + QStringLiteral("\r\n\r\n") + why);
        return;
    }
    const DumpStoreCheck stored = CheckDumpStored(DbConnection(), m_dumpLines);
    if (!stored.allStored()) {
        ShowUserMessage(MessageIcon::Warning, title,
                        finished + QStringLiteral("\r\n\r\n") + NotStoredText(stored),
                        NotStoredDetails(stored));
        return;
    }
    const QString question = batch.summary.isEmpty()
                                 ? LoadText(2426) + QLatin1Char(' ') + LoadText(2428)
                                 : finished + QStringLiteral("\r\n") + LoadText(2428);
    if (askYesNo(title, question)) ClearDumpedUnit();
}

bool frmDownloadRanchSystem::clearingOffered() const {
    return m_dumpComplete && m_awaitingImport.isEmpty();
}

QString frmDownloadRanchSystem::whyNoClearOffered() const {
    if (m_dumpComplete) return LoadText(2028);
    switch (m_noClear) {
        case NoClear::NotWhole:
            return LoadText(2025);
        case NoClear::AwaitsSecondDump:
            if (m_clockUnread) return LoadText(m_endDoubted ? 2086 : 2088);
            return LoadText(m_endAfterClock ? 2004 : m_endDoubted ? 2065 : 2026);
        case NoClear::HeldBack:
            return m_heldBackWhy;
        case NoClear::MissingRows:
            return LoadText(2037);
        case NoClear::Connection:
            return LoadText(2027);
        case NoClear::NoDump:
        case NoClear::Done:
            break;
    }
    return LoadText(2029);
}

void frmDownloadRanchSystem::endClearingOffer() {
    m_dumpComplete = false;
    m_awaitingImport.clear();
    m_dumpLines.clear();
    m_clearCheckAsks = 0;
}

// ---- check boxes -----------------------------------------------------------

void frmDownloadRanchSystem::chkBaseRepeat_Click() {
    BaseRepeatRanchFlag = chkBaseRepeat->isChecked() ? 1 : 0;
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"),
                QStringLiteral("BaseRepeatRanch"), QString::number(BaseRepeatRanchFlag));
    reject();
}

void frmDownloadRanchSystem::chkLog_Click() {
    if (!chkLog->isChecked()) {
        m_logs.close();
        return;
    }
    if (!m_logs.open(ProgramFolder())) {
        chkLog->setChecked(false);
        ShowUserMessage(MessageIcon::Warning, ProgramTitle(), LoadText(1607).arg(ProgramFolder()));
    }
}

// ---- the wait ----------------------------------------------------------------

bool frmDownloadRanchSystem::IsWaiting() const {
    return !frmProgress->isHidden();
}

void frmDownloadRanchSystem::ShowCommand(const QString& text) {
    lblCommand->setText(text.trimmed());
}

void frmDownloadRanchSystem::ResetTimeout() {
    if (tmrTimeout->isActive()) tmrTimeout->start();
}

void frmDownloadRanchSystem::frmProgress_Activate() {
    m_elapsed = 0;
    ProgressTime->setText(frmProgressImport::ProgressText(0));
    ProgressTimer->start();
    BallTimer->start();
    tmrTimeout->start();
    m_direction = 1;
    m_ballLeft = kBallFrom;
    picBall->move(0, 0);
    frmProgress->show();
}

void frmDownloadRanchSystem::frmProgress_Deactivate() {
    tmrTimeout->stop();
    BallTimer->stop();
    ProgressTimer->stop();
    frmProgress->hide();
}

void frmDownloadRanchSystem::ProgressTimer_Timer() {
    ++m_elapsed;
    ProgressTime->setText(frmProgressImport::ProgressText(m_elapsed));
}

void frmDownloadRanchSystem::BallTimer_Timer() {
    if (m_direction == 1) {
        m_ballLeft += 30;
        if (m_ballLeft >= kBallTo - kBallWidth) m_direction = 2;
    } else {
        m_ballLeft -= 30;
        if (m_ballLeft <= kBallFrom) m_direction = 1;
    }
    picBall->move(Twips(m_ballLeft - kBallFrom, this), 0);
}

void frmDownloadRanchSystem::tmrTimeout_Timer() {
    EndWaitWithoutReply(true);
}

void frmDownloadRanchSystem::EndWaitWithoutReply(bool tell) {
    // A dump whose table stopped part way and went silent is not the unit
    // being busy: what arrived whole is converted, and the dump says it did
    // not receive the whole table.
    const bool dumpCut = tell && m_protocol.captureOpen() && !m_queue.currentReply().isEmpty();
    // A unit silent in the check before the clear is told of once, below.
    if (tell && !dumpCut && m_clearCheckAsks == 0)
        ShowUserMessage(MessageIcon::Information, QStringLiteral("Logger in use"),
                        QStringLiteral("Logger is busy at the moment!"));
    // Stops the reply timeout too: it never runs out after this.
    m_queue.TimedOut();
    m_protocol.EndCapture();
    if (m_clearCheckAsks > 0) {
        // The unit did not tell its id before the clear after an import.
        endClearingOffer();
        if (tell) ShowUserMessage(MessageIcon::Warning, LoadText(286), LoadText(2011));
    }
    // Silent for the whole timeout (or refused): no reply will come.
    m_protocol.AbandonReply();
    if (dumpCut) EndDumpProcess(m_queue.currentReply(), VdataConverter::CaptureEnd::CutOff);
}

void frmDownloadRanchSystem::CancelProgress_Click() {
    // A check before the clear after an import ends with it: no DELETE.
    if (m_clearCheckAsks > 0) endClearingOffer();
    m_queue.Cancel();
    m_protocol.EndCapture();
    // The console may go on printing: its reply ends with the prompt, or
    // when the line goes quiet.
    if (m_protocol.replyPending()) m_quiet->start();
}

void ShowDownloadRanchSystem(QWidget* parent) {
    frmDownloadRanchSystem window(parent);
    window.exec();
}

}  // namespace tilm
