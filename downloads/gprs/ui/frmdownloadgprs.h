#pragma once

// The GPRS download window: lists, per profile of the season database, the
// files the telemetry server holds for it; fetches the ticked profiles'
// files into data/FTPDownloads, imports them and, when the user agrees,
// deletes on the server those imported to their end; the list is then made
// again from the server. Every exchange with
// the server runs on a worker thread; the window's commands are disabled
// meanwhile.

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <functional>
#include <vector>

#include "gprsdownload.h"

namespace tilm {

class frmDownloadGPRS : public QDialog {
    Q_OBJECT
  public:
    explicit frmDownloadGPRS(QWidget* parent = nullptr);
    ~frmDownloadGPRS() override;

    void ApplyCaptions();
    void cmdRefresh_Click();
    void cmdDownloadFTP_Click();
    void chkMarkAll_Click();
    void OptAuto_Click();
    void optManual_Click();
    void ml_RuntimeSupport_LanguageChanged(int languageId, const QString& languageName);

    // Asks a question with Yes and No; the message box when not replaced.
    std::function<bool(const QString& title, const QString& text)> askYesNo;

    // Escape and Close; refused while the server is busy.
    void reject() override;

    const std::vector<GPRSProfileFiles>& profileTable() const { return m_profiles; }
    QString statusText() const { return stBarText->text(); }
    QString speedText() const { return stBar2Text->text(); }
    bool busy() const { return m_busy; }

    // The role of the list's items that holds the index of their entry.
    static constexpr int kEntryRole = Qt::UserRole;

    QLabel* lblGPRS = nullptr;
    QGroupBox* frmDownloadFTP = nullptr;
    QPushButton* cmdDownloadFTP = nullptr;
    QRadioButton* OptAuto = nullptr;
    QRadioButton* optManual = nullptr;
    QWidget* frmManualDate = nullptr;
    QLabel* lblDateFrom = nullptr;
    QDateEdit* dtpFrom = nullptr;
    QLabel* lblDateTo = nullptr;
    QDateEdit* dtpTo = nullptr;
    QListWidget* lstGPRSProfiles = nullptr;
    QCheckBox* chkMarkAll = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdClose = nullptr;  // closes the window when nothing runs
    QStatusBar* stBar = nullptr;
    QStatusBar* stBar2 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildControls();
    void Form_Load();
    void fitSize();
    void Form_Activate();
    // Lists the server's files again and rebuilds the list; false when the
    // listing failed (said in a box and in the status bar).
    bool refreshList();
    void ShowFTPError(const QString& text);
    void setStatus(const QString& text);
    void setSpeed(const QString& text);
    void setBusy(bool busy);
    // Runs work on a worker thread; the window keeps painting meanwhile.
    void runOnWorker(const std::function<void()>& work);
    // The report of a step on the worker, shown in the status bars.
    GprsReport workerReport();
    GprsLogin login() const;
    void showPending();

    QLabel* stBarText = nullptr;
    QLabel* stBar2Text = nullptr;
    QString m_user;
    QString m_password;
    QString m_host;
    QString m_localFolder;
    std::vector<GPRSProfileFiles> m_profiles;
    bool m_busy = false;
    bool m_activated = false;
    QList<UserMessage> m_pending;
};

// Opens the GPRS window modally (the main window's "ftp" device).
void ShowDownloadGPRS(QWidget* parent);

}  // namespace tilm
