#pragma once

// The mobile logger's window: receives what the logger pushes down its
// cable, keeps every transfer as a dated capture file in the data folder and
// imports the ticked captures.

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "seriallink.h"
#include "zyvocapture.h"

namespace tilm {

class frmDownloadZyvo : public QDialog {
    Q_OBJECT
  public:
    // link: the serial port to listen on (a QSerialLink when none is given).
    explicit frmDownloadZyvo(QWidget* parent = nullptr, std::unique_ptr<SerialLink> link = {});
    ~frmDownloadZyvo() override;

    QString dataFolder() const { return m_dataFolder; }
    bool capturing() const { return m_capture && m_capture->capturing(); }
    ZyvoCapture* capture() const { return m_capture.get(); }

    void ApplyCaptions();
    void Form_Activate();
    void ListDownloadedFiles();
    void cmdZyvoImport_Click();
    // The busy bar: 0, 1, 2, 3, 0, 1, ...
    void CycleProgress(int n);
    void ml_RuntimeSupport_LanguageChanged(int languageId, const QString& languageName);

    // Refused during a capture or an import.
    void reject() override;

    static constexpr int kFileNameRole = Qt::UserRole;

    QLabel* lblZyvo = nullptr;
    QLabel* lblZyvoProc[3] = {};  // indexes 1 and 2
    QLabel* lblZyvoComm = nullptr;
    QListWidget* lstZyvoData = nullptr;
    QPushButton* cmdZyvoImport = nullptr;
    QLabel* lblFilecnt = nullptr;
    QProgressBar* pgb = nullptr;
    QTimer* tmrImportPGB = nullptr;
    // The mobile logger's port list ("Comm 1" to "Comm 10"), pruned by probing.
    QComboBox* ZyvoPort = nullptr;
    SerialLink* MSComm1 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void MSComm1_OnComm(const QByteArray& bytes);
    void captureStarted();
    void captureSaved(const QString& path);
    void captureFailed(const QString& message);
    void endCapture();

    std::unique_ptr<SerialLink> m_link;
    std::unique_ptr<ZyvoCapture> m_capture;
    QString m_dataFolder;
    bool m_activated = false;
    bool m_importing = false;
};

// Opens the window modally (the main window's "zyvo" device).
void ShowDownloadZyvo(QWidget* parent);

}  // namespace tilm
