#pragma once

// What the download windows that import ticked readings files have in
// common: a fixed-size dialog with its heading, the file counter and the
// progress bar of its import batches, its captions renewed when the
// language changes, a Close button (Escape closes too), and no closing while
// a batch runs.

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "importbatchrunner.h"

namespace tilm {

class ImportWindow : public QDialog {
    Q_OBJECT
  public:
    ImportWindow(QWidget* parent, const QString& objectName);

    // Sets the window's texts in the current language.
    virtual void ApplyCaptions() = 0;
    void ml_RuntimeSupport_LanguageChanged(int languageId, const QString& languageName);

    // Escape and Close; refused while the window is busy.
    void reject() override;

    QLabel* lblZyvo = nullptr;     // the heading
    QLabel* lblFilecnt = nullptr;  // "File n of m" during a batch
    QProgressBar* pgb = nullptr;
    QPushButton* cmdClose = nullptr;  // each window places it

  protected:
    // Runs once, when the window is first shown.
    virtual void Form_Activate() {}
    // A batch runs; a window adds its own reasons to stay open.
    virtual bool busy() const { return m_batch->running(); }
    void showEvent(QShowEvent* event) override;

    ImportBatchRunner* m_batch = nullptr;

  private:
    bool m_activated = false;
};

}  // namespace tilm
