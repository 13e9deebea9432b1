#pragma once

// The RF base station's window: connects over a serial port, shows the
// station's model, version, logger id and clock, sets the clock, clears the
// station, keeps its set-up of 15 groups, dumps its events into readings
// files and imports them.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "commandqueue.h"
#include "readingsfilelist.h"
#include "rfdownload.h"
#include "rfgroups.h"
#include "rfprotocol.h"

namespace tilm {

class SerialLink;
class frmProgressImport;

class frmDownloadRivaRF : public QDialog, public RfReplyHandler {
    Q_OBJECT
  public:
    // link: the serial link (a real port when none is given).
    explicit frmDownloadRivaRF(QWidget* parent = nullptr, SerialLink* link = nullptr);
    ~frmDownloadRivaRF() override;

    // The window's Yes/No questions; tests replace it (true for Yes).
    // details: a long list the question points to, shown on demand (empty:
    // none).
    using AskYesNoFn = std::function<bool(QWidget*, const QString& title, const QString& text,
                                          const QString& details)>;
    static AskYesNoFn& AskYesNo();

    // Replies of the station.
    void UpdateFormTime(const QString& clockDigits) override;
    void UpdateFormVersion(const QString& model, const QString& software,
                           const QString& loggerId) override;
    void StartDownload(const QStringList& items) override;
    void UpdateFormLoad(const QStringList& items, const QString& text) override;
    void UpdateFormGroup(const QStringList& items) override;
    void ReplyCut() override;

    // Commands.
    void RivaRFPort_Click();
    void cmdRefreshRF_Click();
    void cmdResetTime_Click();
    void chkBaseRepeat_Click();
    void cmdRFDump_Click();
    void cmdRFImport_Click();
    void cmdRFClear_Click();
    void logger_NodeClick(QTreeWidgetItem* node);
    void cmdNew_Click();
    void cmdSave_Click();
    void cmdDelete_Click();
    void cmdSaveLogger_Click();
    // Escape and Close; refused while a command batch or a dump runs.
    void reject() override;

    void ApplyCaptions();
    void ListDownloadedFiles();
    void RebuildGroupTree();

    CommandQueue& queue() { return *m_queue; }
    frmProgressImport* busyWindow() const { return m_busy; }
    RfEventDownload& download() { return *m_download; }
    const RfGroupList& groups() const { return m_groups; }
    SerialLink& link() { return *m_link; }
    QString dataFolder() const { return m_dataFolder; }
    // Clearing the logger is offered after an import: the last dump was
    // complete, nothing came from the station since that took it back, no
    // new connection was made since, and every file it wrote has been
    // imported to its end.
    bool clearingOffered() const;

    static constexpr int kFileNameRole = kReadingsFileRole;

    QLabel* lblZyvo = nullptr;
    QComboBox* RivaRFPort = nullptr;
    QPushButton* cmdRefreshRF = nullptr;
    QPushButton* cmdResetTime = nullptr;
    QCheckBox* chkBaseRepeat = nullptr;
    QLabel* lblRF[10] = {};
    QListWidget* lstProfiles = nullptr;
    QPushButton* cmdRFDump = nullptr;
    QPushButton* cmdRFImport = nullptr;
    QPushButton* cmdRFClear = nullptr;
    QCheckBox* chkWarnBatt = nullptr;
    QCheckBox* chkAutoAddProfile = nullptr;
    QComboBox* cmbGroups = nullptr;
    QLineEdit* txtID = nullptr;
    QTreeWidget* Logger = nullptr;
    QPushButton* cmdNew = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdSaveLogger = nullptr;
    QPushButton* cmdClose = nullptr;
    QProgressBar* pgb = nullptr;
    QLabel* Image1 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void Form_Load();
    void Form_Activate();
    void ConnectLogger();
    // error: the message to show when the port does not open.
    bool OpenLoggerPort(QString* error);
    // "Open port first!" when the port is closed; true then.
    bool WarnIfPortClosed();
    void ClearSetupFields();
    void AddProfileNode(int group, qint64 profileId);
    void setNotConnected();
    // Ends the command set that still runs (a Refresh, a port choice or a
    // dump made meanwhile) before a new one starts.
    void giveUpRunningBatch();
    void sendBatch(std::function<void()> then = {});
    void onBatchFinished();
    void onDumpFinished(bool complete);
    // The clear offered after an import: asks the station who it is and
    // what it holds, and clears it only when that is what was dumped.
    void ClearDumpedLogger();
    void clearAfterCheck();
    // The port is open and the user says Yes to clearing.
    bool confirmClear();
    // Why the import asks no clear question; empty when nothing says why.
    QString whyNoClearOffered() const;
    // The replies of the check before a clear, in the order it asks.
    enum class CheckReply { Version, Record, Count };
    // A reply came during the check: true when the check takes it (its own
    // when it is the kind it awaits next, else a sign it is out of step).
    bool takeCheckReply(CheckReply kind);
    // "*CLEAR", then the clock set and read back.
    void sendClear();
    // A new connection, or a clear: no clear is offered for the last dump.
    void endClearOffer();
    void reportIgnoredIds();
    void requestGroups();
    void updateLoggerButton();
    void setStatusColour(QLabel* label, const QColor& colour);
    qint64 typedId() const;
    // The group and ID boxes checked for Save and Delete: the ID, or -1
    // after a message.
    qint64 checkedSetupId();

    std::unique_ptr<SerialLink> m_ownLink;
    SerialLink* m_link;
    int m_openPort = 0;  // the port m_link has open, 0: none
    RfProtocol m_protocol;
    frmProgressImport* m_busy;
    CommandQueue* m_queue;
    RfEventDownload* m_download;
    RfGroupList m_groups;
    QSet<int> m_groupsReplied;  // GROUP replies of this connection
    int m_ignoredIds = 0;       // items of GROUP replies that were no profile id
    std::function<void()> m_afterBatch;
    QString m_dataFolder;
    QString m_backupFolder;
    QSet<qint64> m_awaitingImport;  // files of the last complete dump not yet imported
    bool m_dumpComplete = false;
    QString m_connectedLoggerId;  // the logger id of this connection's VER reply
    RfDumpMark m_dumped;          // the station and count of the last complete dump
    // The check before a clear is under way: the replies to its "*VER?",
    // "*EVENT" and "*LOAD?" requests are its own.
    bool m_checkingBeforeClear = false;
    QList<CheckReply> m_checkAwaited;  // the replies it still awaits, in order
    bool m_checkOutOfStep = false;     // a reply came that it did not await next
    QString m_checkedLoggerId;
    qint64 m_checkedCount = -1;
    QList<QByteArray> m_checkedRecords;
    // The last dump ended (and no clear, new dump or connection came since).
    bool m_lastDumpEnded = false;
    // The last dump rested on records some events gave between them: the
    // question before Clear Logger names them.
    RfMessage m_clearNote;
    // A new connection ended the offer to clear the last complete dump.
    bool m_offerEndedByConnection = false;
    bool m_firstShow = true;
};

// Opens the RF window modally (the main window's "rivarf" and "zyvosonde").
void ShowDownloadRivaRF(QWidget* parent);

// Tests: no port owes a reply to a window closed since.
void ForgetRfRepliesOwed();

}  // namespace tilm
