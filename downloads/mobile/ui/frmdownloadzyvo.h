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

#include "importwindow.h"
#include "readingsfilelist.h"
#include "seriallink.h"
#include "zyvocapture.h"

namespace tilm {

class frmDownloadZyvo : public ImportWindow {
    Q_OBJECT
  public:
    // link: the serial port to listen on (a QSerialLink when none is given).
    explicit frmDownloadZyvo(QWidget* parent = nullptr, std::unique_ptr<SerialLink> link = {});
    ~frmDownloadZyvo() override;

    QString dataFolder() const { return m_dataFolder; }
    bool capturing() const { return m_capture && m_capture->capturing(); }
    ZyvoCapture* capture() const { return m_capture.get(); }

    void ApplyCaptions() override;
    void Form_Activate() override;
    void ListDownloadedFiles();
    void cmdZyvoImport_Click();
    // The busy bar: 0, 1, 2, 3, 0, 1, ...
    void CycleProgress(int n);

    static constexpr int kFileNameRole = kReadingsFileRole;

    QLabel* lblZyvoProc[3] = {};  // indexes 1 and 2
    QLabel* lblZyvoComm = nullptr;
    QLabel* lblZyvoWhy = nullptr;  // why the port is unavailable, with the system's reason
    QListWidget* lstZyvoData = nullptr;
    QPushButton* cmdZyvoImport = nullptr;
    QTimer* tmrImportPGB = nullptr;
    // The mobile logger's port list ("Comm 1" to "Comm 10"), pruned by probing.
    QComboBox* ZyvoPort = nullptr;
    SerialLink* MSComm1 = nullptr;

  protected:
    // Also during a capture: no closing then.
    bool busy() const override { return ImportWindow::busy() || capturing(); }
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
};

// Opens the window modally (the main window's "zyvo" device).
void ShowDownloadZyvo(QWidget* parent);

}  // namespace tilm
