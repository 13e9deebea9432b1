#pragma once

// The window for other makers' files: Probec .DAT files and Diviner 2000
// .CSV exports, one mode at a time. It lists the mode's folder, lets the user
// choose the folder, starts the maker's dump utility and imports the ticked
// files.

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "importwindow.h"
#include "probecfolders.h"
#include "readingsfilelist.h"

namespace tilm {

class frmDownloadProbec : public ImportWindow {
    Q_OBJECT
  public:
    explicit frmDownloadProbec(QWidget* parent = nullptr);

    ProbecMode mode() const { return m_mode; }
    QString folder() const { return ProbecModeFolder(m_mode); }

    void ApplyCaptions() override;
    void Form_Activate() override;
    void optProbe_Click(int index);
    void chkSelectAll_Click();
    void cmdBrowse_Click();
    void cmdDownloadProbe_Click();
    void cmdZyvoImport_Click();
    // Refills the list from the mode's folder. quiet: no box for a folder
    // without files (the refresh after an import that emptied it).
    void ListDownloadedFiles(bool quiet = false);
    void ImportDivinerFiles();

    // Browse's file dialog; tests replace it. Returns the chosen file or "".
    std::function<QString(const QString& folder, const QString& filter)> chooseFile;

    static constexpr int kFileNameRole = kReadingsFileRole;

    QListWidget* lstProbecData = nullptr;
    QGroupBox* frmProbe = nullptr;
    QRadioButton* optProbe[2] = {};
    QLabel* ProbecDir = nullptr;
    QCheckBox* chkSelectAll = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QPushButton* cmdDownloadProbe = nullptr;
    QPushButton* cmdZyvoImport = nullptr;

  private:
    void buildControls();
    void applyMode();

    ProbecMode m_mode = ProbecMode::Probec;
};

// Opens the window modally (the main window's "probec" device).
void ShowDownloadProbec(QWidget* parent);

}  // namespace tilm
