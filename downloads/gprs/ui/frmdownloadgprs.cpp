/*
 * Runs the GPRS download window. On first show it checks the login and server address, then
 * refreshList reads the profile ids from the database, lists the server's files on a worker thread
 * and fills the tickable list. cmdDownloadFTP_Click fetches the ticked profiles' files and imports
 * them over a connection of its own. It then offers to delete the imported files on the server and
 * closes the session. In manual mode it may save the download moment, and it lists again when the
 * server has changed. Each server step runs through runOnWorker between setBusy(true) and
 * setBusy(false); worker status texts reach the bars through queued calls.
 */
#include "frmdownloadgprs.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>
#include <thread>
#include <utility>

#include "clock.h"
#include "localsettings.h"
#include "mainmenu.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "programfolder.h"
#include "readingsfilelist.h"
#include "twips.h"
#include "usersettings.h"

namespace tilm {

namespace {

const QString kFtpTitle = QStringLiteral("FTP of Files.");

// Every setting of this window lives under the AppTitle root, in the "Settings" section.
QString settingText(const char* key) {
    return GetSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QString::fromLatin1(key));
}

void saveSettingText(const char* key, const QString& value) {
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QString::fromLatin1(key), value);
}

// NormaliseDateText rewrites its copy in place and only an accepted text is parsed as yyyy/MM/dd;
// otherwise the date is invalid and callers fall back to 2007/01/01.
QDate savedDate(const QString& text) {
    QString t = text;
    return NormaliseDateText(t) ? QDate::fromString(t, QStringLiteral("yyyy/MM/dd")) : QDate();
}

// An empty value or "0" counts as no login.
bool loginSet(const QString& value) {
    return !value.isEmpty() && value != QLatin1String("0");
}

}  // namespace

frmDownloadGPRS::frmDownloadGPRS(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmDownloadGPRS"));
    // The default question box, parented to this window; replacing askYesNo changes how both the
    // download question and the delete question are answered.
    askYesNo = [this](const QString& title, const QString& text) {
        return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    buildControls();
    // Form_Load fills the widgets, so it must follow buildControls.
    Form_Load();
}

frmDownloadGPRS::~frmDownloadGPRS() = default;

void frmDownloadGPRS::buildControls() {
    lblGPRS = NewHeadingLabel(QStringLiteral("lblGPRS"), this);

    frmDownloadFTP = new QGroupBox(this);
    frmDownloadFTP->setObjectName(QStringLiteral("frmDownloadFTP"));
    cmdDownloadFTP = new QPushButton(frmDownloadFTP);
    cmdDownloadFTP->setObjectName(QStringLiteral("cmdDownloadFTP"));
    OptAuto = new QRadioButton(frmDownloadFTP);
    OptAuto->setObjectName(QStringLiteral("OptAuto"));
    // Auto is the starting mode, which is why the manual date row is hidden below.
    OptAuto->setChecked(true);
    optManual = new QRadioButton(frmDownloadFTP);
    optManual->setObjectName(QStringLiteral("optManual"));

    frmManualDate = new QWidget(frmDownloadFTP);
    frmManualDate->setObjectName(QStringLiteral("frmManualDate"));
    lblDateFrom = new QLabel(frmManualDate);
    lblDateFrom->setObjectName(QStringLiteral("lblDateFrom"));
    dtpFrom = new QDateEdit(frmManualDate);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpFrom->setCalendarPopup(true);
    lblDateFrom->setBuddy(dtpFrom);
    lblDateTo = new QLabel(frmManualDate);
    lblDateTo->setObjectName(QStringLiteral("lblDateTo"));
    dtpTo = new QDateEdit(frmManualDate);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    dtpTo->setCalendarPopup(true);
    lblDateTo->setBuddy(dtpTo);
    auto* dates = new QHBoxLayout(frmManualDate);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->addWidget(lblDateFrom);
    dates->addWidget(dtpFrom, 1);
    dates->addWidget(lblDateTo);
    dates->addWidget(dtpTo, 1);
    frmManualDate->hide();

    lstGPRSProfiles = new QListWidget(frmDownloadFTP);
    lstGPRSProfiles->setObjectName(QStringLiteral("lstGPRSProfiles"));
    // The list sorts its rows by text, so a row's index is not its entry's index; kEntryRole
    // carries the entry index instead.
    lstGPRSProfiles->setSortingEnabled(true);

    auto* options = new QHBoxLayout;
    options->addWidget(OptAuto);
    options->addWidget(optManual);
    options->addStretch();
    auto* frame = new QVBoxLayout(frmDownloadFTP);
    frame->addWidget(cmdDownloadFTP);
    frame->addLayout(options);
    frame->addWidget(frmManualDate);
    frame->addWidget(lstGPRSProfiles, 1);

    chkMarkAll = new QCheckBox(this);
    chkMarkAll->setObjectName(QStringLiteral("chkMarkAll"));
    cmdRefresh = new QPushButton(this);
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    cmdClose = new QPushButton(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // With autoDefault off, Enter does not press whichever of these buttons has focus.
    for (QPushButton* b : {cmdDownloadFTP, cmdRefresh, cmdClose}) b->setAutoDefault(false);
    auto* below = new QHBoxLayout;
    below->addWidget(chkMarkAll);
    below->addStretch();
    below->addWidget(cmdRefresh);
    below->addWidget(cmdClose);

    stBar = new QStatusBar(this);
    stBar->setObjectName(QStringLiteral("stBar"));
    stBar->setSizeGripEnabled(false);
    stBarText = new QLabel(stBar);
    stBar->addWidget(stBarText, 1);
    stBar2 = new QStatusBar(this);
    stBar2->setObjectName(QStringLiteral("stBar2"));
    stBar2->setSizeGripEnabled(false);
    stBar2Text = new QLabel(stBar2);
    stBar2->addWidget(stBar2Text, 1);
    // Long step texts are cut, never widen the window.
    for (QLabel* l : {stBarText, stBar2Text}) l->setMinimumWidth(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblGPRS);
    layout->addWidget(frmDownloadFTP, 1);
    layout->addLayout(below);
    layout->addWidget(stBar);
    layout->addWidget(stBar2);

    connect(cmdRefresh, &QPushButton::clicked, this, &frmDownloadGPRS::cmdRefresh_Click);
    connect(cmdDownloadFTP, &QPushButton::clicked, this, &frmDownloadGPRS::cmdDownloadFTP_Click);
    connect(chkMarkAll, &QCheckBox::clicked, this, &frmDownloadGPRS::chkMarkAll_Click);
    connect(OptAuto, &QRadioButton::clicked, this, &frmDownloadGPRS::OptAuto_Click);
    connect(optManual, &QRadioButton::clicked, this, &frmDownloadGPRS::optManual_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmDownloadGPRS::reject);
}

void frmDownloadGPRS::Form_Load() {
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            &frmDownloadGPRS::ml_RuntimeSupport_LanguageChanged, Qt::UniqueConnection);
    ApplyCaptions();
    // The login and host are read once here; changes made to those settings while the window is
    // open are not seen.
    m_user = UserDetails.GprsUser;
    m_password = UserDetails.GprsPassword;
    m_host = TelemetryServerHost();
    m_localFolder = DataFolder() + QStringLiteral("FTPDownloads");
    dtpTo->setDate(Today());
    const QDate from = savedDate(settingText("LastFTPDate"));
    dtpFrom->setDate(from.isValid() ? from : QDate(2007, 1, 1));
    fitSize();
}

void frmDownloadGPRS::fitSize() {
    // Fixed size: what the captions of the language need, at least the
    // frame's room for a dozen profiles.
    setFixedSize(std::max(Twips(5200, this), sizeHint().width()),
                 std::max(Twips(6600, this), sizeHint().height()));
}

void frmDownloadGPRS::ApplyCaptions() {
    setWindowTitle(QStringLiteral("GPRS"));
    lblGPRS->setText(QStringLiteral("GPRS"));
    frmDownloadFTP->setTitle(LoadText(299));
    cmdDownloadFTP->setText(LoadText(304));
    OptAuto->setText(LoadText(302));
    optManual->setText(LoadText(301));
    lblDateFrom->setText(LoadText(266));
    lblDateTo->setText(QStringLiteral("To:"));
    chkMarkAll->setText(LoadText(191));
    cmdRefresh->setText(LoadText(276));
    cmdClose->setText(LoadText(2050));
}

// Captions in another language need a different size, so the fixed size is worked out again after
// them.
void frmDownloadGPRS::ml_RuntimeSupport_LanguageChanged(int languageId, const QString&) {
    SetCurrentLanguage(languageId);
    ApplyCaptions();
    fitSize();
}

void frmDownloadGPRS::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent runs on every show; centring and Form_Activate happen only on the first.
    if (m_activated) return;
    m_activated = true;
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // After the window has appeared.
    QTimer::singleShot(0, this, &frmDownloadGPRS::Form_Activate);
}

void frmDownloadGPRS::Form_Activate() {
    if (parentWidget()) setWindowIcon(parentWidget()->window()->windowIcon());
    // Both values must be set; otherwise the window closes rejected before any server contact.
    if (!loginSet(m_user) || !loginSet(m_password)) {
        ShowUserMessage(MessageIcon::Critical,
                        QStringLiteral("No GPRS Username or Password found!"),
                        QStringLiteral("No GPRS username or password!") + QStringLiteral("\r\n") +
                            LoadText(1506).arg(UserDetailsMenuPath()));
        done(QDialog::Rejected);
        return;
    }
    // Without the server's address there is nothing to reach: say where it is set.
    if (m_host.isEmpty()) {
        ShowUserMessage(MessageIcon::Critical, LoadText(2058),
                        LoadText(2059).arg(UserDetailsMenuPath(), LoadText(2055)));
        done(QDialog::Rejected);
        return;
    }
    // The first listing runs as soon as the checks pass, without a click.
    cmdRefresh_Click();
}

void frmDownloadGPRS::reject() {
    // Escape still reaches reject while the buttons are disabled; returning here keeps the window
    // open until the worker step has ended.
    if (m_busy) return;
    QDialog::reject();
}

GprsLogin frmDownloadGPRS::login() const {
    return {m_host, m_user, m_password};
}

void frmDownloadGPRS::setStatus(const QString& text) {
    stBarText->setText(text);
}

void frmDownloadGPRS::setSpeed(const QString& text) {
    stBar2Text->setText(text);
}

GprsReport frmDownloadGPRS::workerReport() {
    GprsReport report;
    // These callbacks run on the worker thread; the queued call moves setStatus to the window's
    // thread, and the text is captured by value.
    report.status = [this](const QString& text) {
        QMetaObject::invokeMethod(this, [this, text] { setStatus(text); }, Qt::QueuedConnection);
    };
    report.speed = [this](const QString& text) {
        QMetaObject::invokeMethod(this, [this, text] { setSpeed(text); }, Qt::QueuedConnection);
    };
    return report;
}

void frmDownloadGPRS::setBusy(bool busy) {
    m_busy = busy;
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmdDownloadFTP, cmdRefresh, cmdClose, chkMarkAll, OptAuto,
                                         optManual, frmManualDate, lstGPRSProfiles})
        w->setEnabled(!busy);
    // Override cursors stack, so every setBusy(true) must be paired with a setBusy(false) or the
    // wait cursor remains.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmDownloadGPRS::runOnWorker(const std::function<void()>& work) {
    QEventLoop loop;
    // work and loop are captured by reference; this holds because loop.exec() returns only after
    // the worker posts quit, and join follows before the function returns.
    std::thread worker([&work, &loop] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The local loop keeps handling events, so the window repaints and the queued status texts
    // appear while the worker runs.
    loop.exec();
    worker.join();
}

void frmDownloadGPRS::showPending() {
    // std::exchange empties m_pending before the boxes are shown, so each message appears once.
    for (const UserMessage& m : std::exchange(m_pending, {})) ShowUserMessage(m.icon, m.title, m.text);
}

void frmDownloadGPRS::ShowFTPError(const QString& text) {
    QString shown = text;
    // A line break is added only after a non-blank text.
    if (!text.trimmed().isEmpty()) shown += QStringLiteral("\r\n");
    ShowUserMessage(MessageIcon::Critical, kFtpTitle, shown);
}

void frmDownloadGPRS::cmdRefresh_Click() {
    if (m_busy) return;
    refreshList();
}

bool frmDownloadGPRS::refreshList() {
    setStatus(QString());
    setSpeed(QString());
    lstGPRSProfiles->clear();
    m_profiles.clear();
    QList<qint32> ids;
    try {
        Statement st = DbConnection().prepare(QStringLiteral("SELECT Profile_ID FROM Profile"));
        while (st.step()) {
            const qint64 id = st.toInt(0);
            // Negative ids and ids beyond qint32 are left out of the listing.
            if (id >= 0 && id <= std::numeric_limits<qint32>::max()) ids << qint32(id);
        }
    } catch (const DbError& e) {
        ShowFTPError(e.message());
        return false;
    }
    // Busy starts only after the database read, so a database error returns with the controls
    // still enabled.
    setBusy(true);
    GprsRefresh result;
    const GprsReport report = workerReport();
    const GprsLogin account = login();
    // result is written on the worker and read only after runOnWorker has joined it.
    runOnWorker([&] { result = RefreshServerFiles(account, ids, report); });
    setBusy(false);
    if (!result.ok) {
        ShowFTPError(result.error);
        setStatus(QStringLiteral("Unable to connect to FTP Server!"));
        return false;
    }
    // m_profiles keeps the listing's order; each item records its index because the list sorts.
    m_profiles = std::move(result.match.profiles);
    for (size_t i = 0; i < m_profiles.size(); ++i) {
        auto* item = new QListWidgetItem(ProfileLineText(m_profiles[i]));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(kEntryRole, int(i));
        lstGPRSProfiles->addItem(item);
    }
    lstGPRSProfiles->setCurrentRow(-1);
    setStatus(LoadText(485));
    if (result.match.skippedNames > 0) setSpeed(LoadText(1508).arg(result.match.skippedNames));
    // setChecked emits no clicked signal, so restoring the saved box state ticks no items.
    chkMarkAll->setChecked(settingText("GPRSMarkAll") == QLatin1String("1"));
    return true;
}

void frmDownloadGPRS::chkMarkAll_Click() {
    // Ticking all requires a current row; refreshList clears it, so the box acts only once a row
    // has been selected.
    if (lstGPRSProfiles->currentRow() < 0) return;
    const bool ticked = chkMarkAll->isChecked();
    // Profiles without files on the server keep their tick boxes.
    TickAllItems(lstGPRSProfiles, ticked, [this](const QListWidgetItem* item) {
        const size_t entry = size_t(item->data(kEntryRole).toInt());
        // The bounds test leaves items whose index does not match an entry unchanged.
        return entry < m_profiles.size() && m_profiles[entry].FileCount != 0;
    });
    // Stored as "1" or "0", which refreshList reads back.
    saveSettingText("GPRSMarkAll", ticked ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmDownloadGPRS::OptAuto_Click() {
    frmManualDate->hide();
}

void frmDownloadGPRS::optManual_Click() {
    frmManualDate->show();
}

void frmDownloadGPRS::cmdDownloadFTP_Click() {
    if (m_busy) return;
    setStatus(QString());
    setSpeed(QString());
    std::vector<GPRSProfileFiles> ticked;
    for (int i = 0; i < lstGPRSProfiles->count(); ++i) {
        QListWidgetItem* item = lstGPRSProfiles->item(i);
        const size_t entry = size_t(item->data(kEntryRole).toInt());
        // Entries are copied, so the download owns its list; items with an out-of-range index are
        // skipped.
        if (item->checkState() == Qt::Checked && entry < m_profiles.size())
            ticked.push_back(m_profiles[entry]);
    }
    if (ticked.empty()) {
        ShowUserMessage(MessageIcon::Information, kFtpTitle, LoadText(1507));
        return;
    }
    if (!askYesNo(kFtpTitle, QStringLiteral("Download files for selected profiles?"))) return;

    setBusy(true);
    // One download object serves fetch, import, deleteImported and close, in that order.
    GprsDownload download(login(), m_localFolder, std::move(ticked));
    const GprsReport report = workerReport();
    QString error;
    // Each error path ends the busy state, shows the error box (a generic text when error is
    // empty) and sets the status bar.
    auto failed = [&] {
        setBusy(false);
        ShowFTPError(error.isEmpty() ? QStringLiteral("Error receiving data.") : error);
        setStatus(QStringLiteral("Error receiving data."));
        setSpeed(QString());
    };
    bool ok = false;
    runOnWorker([&] { ok = download.fetch(report, error); });
    if (!ok) return failed();
    setSpeed(QString());

    // The import works on a connection of its own; the file-error boxes of
    // its files follow once it has ended.
    QString dbError;
    runOnWorker([&] {
        SqliteDb connection;
        try {
            connection.open(ActiveDatabasePath());
        } catch (const DbError& e) {
            dbError = e.message();
            return;
        }
        download.import(connection, report,
                        [this](MessageIcon icon, const QString& title, const QString& text) {
                            // Called on the worker thread while the window thread sits in
                            // loop.exec(); showPending reads the list only after the join.
                            m_pending.append({icon, title, text});
                        });
    });
    showPending();
    // A failure to open the database is reported after any file-error boxes already gathered.
    if (!dbError.isEmpty()) {
        error = dbError;
        return failed();
    }
    setSpeed(QString());

    const QStringList imported = download.importedFiles();
    const QStringList kept = download.keptFiles();
    const QStringList gone = download.goneFiles();
    bool deleted = false;
    if (!imported.isEmpty()) {
        // Busy is lifted so the question is answered with the normal cursor, then set again for
        // the delete and close steps.
        setBusy(false);
        const bool remove = askYesNo(kFtpTitle, DeleteQuestionText(kept, gone));
        setBusy(true);
        if (remove) {
            runOnWorker([&] { ok = download.deleteImported(report, error); });
            if (!ok) return failed();
            deleted = true;
        }
    } else if (!kept.isEmpty() || !gone.isEmpty()) {
        ShowUserMessage(MessageIcon::Information, kFtpTitle, NothingImportedText(kept, gone));
    }
    // close is reached whether or not the user chose to delete.
    runOnWorker([&] { download.close(); });

    // Only a manual download touches LastFTPDate and LastFTPTime; auto mode leaves them unchanged.
    if (optManual->isChecked()) {
        const QDateTime now = Now();
        const QDate lastDate = savedDate(settingText("LastFTPDate"));
        const QTime lastTime = ParseDbTime(settingText("LastFTPTime"));
        // Example: saved 2016/04/05 10:00, end date 2016/04/05, now 14:30, so the saved moment
        // becomes 2016/04/05 14:30 and From moves to the end date.
        if (TakesManualDownloadMoment(dtpTo->date(), now.time(),
                                      lastDate.isValid() ? lastDate : QDate(2007, 1, 1),
                                      lastTime.isValid() ? lastTime : QTime(0, 0))) {
            saveSettingText("LastFTPDate", SlashDate(dtpTo->date()));
            saveSettingText("LastFTPTime", DbTime(now.time()));
            dtpFrom->setDate(dtpTo->date());
        }
    }
    setBusy(false);
    // The server no longer holds what the list shows (files deleted here, or
    // taken by another computer): the list is made again from the server, as
    // Refresh makes it. A listing that fails says so in its place.
    if ((deleted || !gone.isEmpty()) && !refreshList()) return;
    // Success only when a file arrived and was stored.
    if (!imported.isEmpty())
        setStatus(QStringLiteral("Files transfer successful"));
    else
        setStatus(LoadText(kept.isEmpty() ? 2380 : 2381));
}

void ShowDownloadGPRS(QWidget* parent) {
    // The window lives on the stack; exec blocks until it is closed.
    frmDownloadGPRS window(parent);
    window.exec();
}

}  // namespace tilm
