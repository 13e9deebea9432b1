#pragma once

// The busy window shown while a command waits for its reply: elapsed time,
// the command sent, a ball moving to and fro, Cancel, and the reply timeout
// (tmrTimeout, 4000 ms on the steady clock; tests shorten its interval).
// Shown window-modal without a nested event loop; it stays up through a
// batch, each command timed from when it went out, and the command queue
// hides it with the reply that leaves nothing to send. The timeout runs
// whether or not the program has the focus. A wait the caller holds up
// between commands also shows its step, and the window takes the step's
// width as the step is shown. It is a framed window of its own, centred on
// the window it waits for from the moment it shows, and stays centred as its
// size or that window's place changes.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QTimer>

#include "commandqueue.h"
#include "steadytimeout.h"

namespace tilm {

class frmProgressImport : public QDialog, public ReplyWait {
    Q_OBJECT
  public:
    static constexpr int kReplyTimeoutMs = 4000;

    explicit frmProgressImport(QWidget* parent = nullptr);

    // The queue whose timeout and Cancel this window reports.
    void setQueue(CommandQueue* queue) { m_queue = queue; }

    // ReplyWait
    bool IsWaiting() const override { return isVisible(); }
    void BeginWait() override;
    void ShowCommand(const QString& text) override;
    void StopWait() override { StopMe(); }
    void ResetTimeout() override;
    void StopTimeout() override { tmrTimeout->stop(); }
    void ShowStep(const QString& text) override;
    void RestartElapsed() override;
    // Taken down and put up again at once, a window may lose its frame or
    // its place under some window managers: it stays up through a batch.
    bool StaysUpBetweenCommands() const override { return true; }

    void StopMe();
    void ApplyCaptions();
    // The elapsed-time text: "Please Wait...  " and hh:mm:ss.
    static QString ProgressText(int seconds);

    QLabel* ProgressTime = nullptr;
    QLabel* lblCommand = nullptr;
    // What a longer wait is for and how far it is, on one line; hidden
    // when empty.
    QLabel* lblStep = nullptr;
    QLabel* picBall = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* CancelProgress = nullptr;
    QTimer* ProgressTimer = nullptr;
    QTimer* BallTimer = nullptr;
    SteadyTimeout* tmrTimeout = nullptr;

    void CancelProgress_Click();

  protected:
    void reject() override;  // Esc is Cancel
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Puts the window, frame and all, in the middle of the window it waits
    // for (of the screen when that one is not shown), on the screen.
    void centreOnOwner();
    void Form_Activate();
    void ProgressTimer_Timer();
    void BallTimer_Timer();
    void tmrTimeout_Timer();
    void stopTimers();

    CommandQueue* m_queue = nullptr;
    int m_elapsed = 0;
    int m_direction = 1;
    int m_ballLeft = 0;     // twips
    QMargins m_placedWith;  // its own frame as known when it was last centred
};

}  // namespace tilm
