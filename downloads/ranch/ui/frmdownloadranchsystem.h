#pragma once

// The download window of a Ranch Systems unit on a serial port: connects to
// the unit's console and shows its clock, id, battery and connection;
// "Dump Logger" captures the unit's data table and converts it into
// readings files at once; "Import to Database" imports the ticked files;
// "Clear Logger" deletes the unit's data. The wait for a reply is the
// progress frame inside the window, so every button stays usable meanwhile.
// Its texts are fixed English texts.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <array>
#include <functional>

#include "commandqueue.h"
#include "ranchconsole.h"
#include "ranchlogs.h"
#include "vdataconvert.h"

namespace tilm {

class SerialLink;

class frmDownloadRanchSystem : public QDialog, public ReplyWait {
    Q_OBJECT
  public:
    // link: the serial link to use (tests pass one); none: the real port.
    explicit frmDownloadRanchSystem(QWidget* parent = nullptr, SerialLink* link = nullptr);
    ~frmDownloadRanchSystem() override;

    // Asks a Yes/No question (tests replace it).
    std::function<bool(const QString& title, const QString& text)> askYesNo;
    // Asks the farmer for the unit password with question (tests replace
    // it): false when none was given.
    std::function<bool(const QString& question, QString& password)> askPassword;

    // Public methods of the console protocol's window.
    void ProgressStopMe() { frmProgress_Deactivate(); }
    void frmProgress_Activate();
    void frmProgress_Deactivate();
    void tmrTimeout_Timer();
    // The reply awaited will not come: the queue is emptied, the wait hidden
    // and the capture ended. tell: the farmer is told (a timeout); a failed
    // login says it in its own message.
    void EndWaitWithoutReply(bool tell);
    // The dump's reply, as it arrived, is converted and the files listed;
    // a reply cut off part way is never a whole table.
    void EndDumpProcess(QByteArrayView reply,
                        VdataConverter::CaptureEnd end = VdataConverter::CaptureEnd::Prompt);
    void FormatVdataFile(QByteArrayView reply,
                         VdataConverter::CaptureEnd end = VdataConverter::CaptureEnd::Prompt);
    QString DataDir;

    // ReplyWait
    bool IsWaiting() const override;
    void BeginWait() override { frmProgress_Activate(); }
    void ShowCommand(const QString& text) override;
    void StopWait() override { frmProgress_Deactivate(); }
    void ResetTimeout() override;

    // Handlers.
    void cmdRefreshRF_Click();
    void RivaRFPort_Click();
    void cmdRFDump_Click();
    void cmdRFClear_Click();
    // The clear offered after an import: the unit is asked for its id first,
    // and DELETE goes out only when it is the unit that was dumped.
    void ClearDumpedUnit();
    void cmdRFImport_Click();
    void chkBaseRepeat_Click();
    void chkLog_Click();
    void CancelProgress_Click();
    void ListDownloadedFiles();
    // Escape and Close; refused while a command waits for its reply.
    void reject() override;

    CommandQueue& queue() { return m_queue; }
    RanchConsoleProtocol& protocol() { return m_protocol; }
    // The capture of the console's reply to "vdata" (every password sent
    // masked in it).
    static QString CapturePath();

    QLabel* lblZyvo;
    std::array<QLabel*, 10> lblRF{};
    QComboBox* RivaRFPort;
    QPushButton* cmdRefreshRF;
    QLabel* Image1;
    QCheckBox* chkBaseRepeat;
    QCheckBox* chkLog;
    QLineEdit* txtPassw;
    QGroupBox* frmDownload;
    QListWidget* lstProfiles;
    QPushButton* cmdRFDump;
    QPushButton* cmdRFImport;
    QPushButton* cmdRFClear;
    QGroupBox* frmProgress;
    QLabel* ProgressTime;
    QLabel* picBall;
    QLabel* lblCommand;
    QPushButton* CancelProgress;
    QTimer* BallTimer;
    QTimer* ProgressTimer;
    QTimer* tmrTimeout;
    QPushButton* cmdClose;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void ConnectLogger();
    // True when the port is open; otherwise says "Open port first!".
    bool CheckPortIsOpen();
    void RequestVdata();
    void SendCommandSet();
    void LineWentQuiet();
    // The unit asks for its password and the box holds none.
    void AskForPassword();
    bool clearingOffered() const;
    // Why the import after the last dump offers no clear.
    QString whyNoClearOffered() const;
    void endClearingOffer();
    // Port check and "Are you sure you want to clear the logger?".
    bool confirmClear();
    void clearAfterCheck();
    void showConnection(bool connected);
    void ProgressTimer_Timer();
    void BallTimer_Timer();

    SerialLink* m_link;
    RanchConsoleProtocol m_protocol;
    CommandQueue m_queue;
    RanchLogs m_logs;
    int m_elapsed = 0;
    int m_direction = 1;
    int m_ballLeft = 0;  // twips from the frame's left edge
    bool m_unloaded = false;
    // The console has been quiet for this long: a reply it was still
    // printing will not come (see SendCommandSet).
    QTimer* m_quiet;
    // The last dump received the whole table and converted it without a
    // row left out, and no connection was made since; the profiles it wrote
    // that no import has taken yet.
    bool m_dumpComplete = false;
    QSet<qint64> m_awaitingImport;
    // Every readings line that dump wrote: each must be in the season with
    // the unit's values before the clear is offered.
    QList<VdataWrittenLine> m_dumpLines;
    // Why no clear is offered after the last dump: none in this window, one
    // not whole, one whose table waits for a second identical dump, one
    // whose readings lack rows as at the dump before, one whose table came
    // whole with readings that could not be written, a connection since, or
    // its offer ended (a clear, a refused check, a unit holding none).
    enum class NoClear {
        NoDump,
        NotWhole,
        AwaitsSecondDump,
        MissingRows,
        HeldBack,
        Connection,
        Done
    };
    NoClear m_noClear = NoClear::NoDump;
    // Why readings of the last dump were held back, with the way on of each
    // reason (NoClear::HeldBack).
    QString m_heldBackWhy;
    // The table waits for its second dump because it ends long before the
    // unit's clock.
    bool m_endDoubted = false;
    // It ends after the unit's clock, which was set back since.
    bool m_endAfterClock = false;
    // The unit's clock could not be read: no table's end is placed (with
    // m_endDoubted, the only reason it waits).
    bool m_clockUnread = false;
    // The unit's clock as read on this connection, and when it was read (on
    // the program's steady clock).
    QDateTime m_unitClock;
    qint64 m_unitClockReadAt = 0;
    // When the last dump's "vdata" went out, on the same clock.
    qint64 m_dumpAskedAt = 0;
    // Connections made in this window, and the one the last dump was asked
    // on: a dump whose reply came after a new connection is not offered.
    int m_connections = 0;
    int m_dumpConnection = -1;
    // The unit id read on this connection, and the one known when the last
    // dump was asked: the only unit the clear after an import may reach.
    QString m_unitId;
    QString m_dumpedUnit;
    // The check before that clear: how many times "config rsuid" was asked
    // (0: no check runs), and the id the unit gave.
    int m_clearCheckAsks = 0;
    QString m_checkedUnit;
    // The box shows the factory password because the keyring did not give
    // the saved one: unchanged, it is not saved over it.
    bool m_passwordUnread = false;
    // The password the box was loaded with: another one was typed.
    QString m_passwordLoaded;
};

// Shows the window modally (the main window's "ranch" device).
void ShowDownloadRanchSystem(QWidget* parent);

}  // namespace tilm
