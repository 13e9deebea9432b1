#pragma once

// The cable logger's download window: starts the external converter, lists
// the readings files it leaves in the data folder and imports the ticked ones.

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "importwindow.h"
#include "readingsfilelist.h"

namespace tilm {

class frmDownloadRiva : public ImportWindow {
    Q_OBJECT
  public:
    explicit frmDownloadRiva(QWidget* parent = nullptr);
    ~frmDownloadRiva() override;

    QString dataFolder() const { return m_dataFolder; }

    void ApplyCaptions() override;
    // Refills lstRivaData from the data folder: one unticked item per
    // readings file, its real file name kept as the item's data.
    void ListDownloadedFiles();
    // Moves the progress bar by n, never past its maximum.
    void AdvanceProgress(qint64 n);

    void cmdDownload_Click();
    void cmdRefresh_Click();
    void cmdZyvoImport_Click();

    // The role of lstRivaData's items that holds the file name.
    static constexpr int kFileNameRole = kReadingsFileRole;

    QLabel* lblZyvoProc[5] = {};
    QListWidget* lstRivaData = nullptr;
    QPushButton* cmdDownload = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdZyvoImport = nullptr;
    QCheckBox* chkWarnBatt = nullptr;

  private:
    void Form_Load();
    void buildControls();

    QString m_dataFolder;
};

// Opens the cable logger window modally (the main window's "riva" device).
void ShowDownloadRiva(QWidget* parent);

}  // namespace tilm
